// What an incoming call does besides its own screen: the tab's title blinks, a browser notice shows
// when the person is elsewhere, and one tab rings. The calls module starts and stops these.
import { browserNotifyOn } from './browserSwitch';
import { createElection, type Election } from './election';
import { playSound } from './sounds';

export const incomingCallTitle = '☎ Входящий звонок';
const titleBlinkMs = 1000;
const ringEveryMs = 3000;

// Listening from the moment the calls module loads, so this tab hears the others' wishes to ring.
const ringElection: Election | null =
  typeof window === 'undefined' ? null : createElection('velmo-call-ring');

function pageInFront(): boolean {
  return document.visibilityState === 'visible' && document.hasFocus();
}

function notificationsAllowed(): boolean {
  return typeof Notification !== 'undefined' && Notification.permission === 'granted' && browserNotifyOn();
}

/** Repeats the mention sound until stopped, or until the page is left. */
function ring(volume: number): () => void {
  playSound('mention', volume);
  const timer = setInterval(() => playSound('mention', volume), ringEveryMs);
  const stop = () => {
    clearInterval(timer);
    window.removeEventListener('pagehide', stop);
  };
  window.addEventListener('pagehide', stop);
  return stop;
}

/**
 * An incoming call rings in: returns the function that ends every alert (answered, declined, gone).
 */
export function startIncomingCallAlert(call: { id: string; callerName?: string | null }): () => void {
  const callerName = call.callerName;
  const pageTitle = document.title;
  let blink = false;
  const titleTimer = setInterval(() => {
    blink = !blink;
    document.title = blink ? incomingCallTitle : pageTitle;
  }, titleBlinkMs);

  let notice: Notification | null = null;
  if (!pageInFront() && notificationsAllowed()) {
    try {
      notice = new Notification('Входящий звонок', {
        body: callerName?.trim() || 'Неизвестный абонент',
        tag: 'velmo-call',
        silent: true,
        requireInteraction: true,
      });
      notice.onclick = () => {
        window.focus();
        notice?.close();
      };
    } catch {
      notice = null;
    }
  }

  let stopRing: (() => void) | null = null;
  let stopped = false;
  // Every tab of this browser hears of the same call: the call's id makes them one election.
  const startRing = () => {
    if (!stopped) stopRing = ring(0.36);
  };
  if (ringElection) ringElection.run(`incoming:${call.id}`, startRing);
  else startRing();

  return () => {
    if (stopped) return;
    stopped = true;
    clearInterval(titleTimer);
    document.title = pageTitle;
    notice?.close();
    stopRing?.();
  };
}

/** The tone an outgoing call plays once the other side's room is connected; returns its stop. */
export function startOutgoingRing(): () => void {
  return ring(0.25);
}
