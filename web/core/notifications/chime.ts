// Sounds for new notifications: one tab plays, and a notification id sounds once in this browser.
import { localStore, type SafeStorage } from '../auth/browserStorage';
import { browserNotifyOn } from './browserSwitch';
import { createElection, type Election } from './election';
import { playSound } from './sounds';

export const chimedKey = 'velmo-notification-chimed';
export const chimedMemory = 64;

let chimeElection: Election | null = null;

function election(): Election {
  chimeElection ??= createElection('velmo-chat-chime');
  return chimeElection;
}

/** Starts listening to the other tabs' wishes before this tab has anything to play. */
export function prepareChime(): void {
  election();
}

/** Plays once across all tabs of this browser. */
export function chime(key: string, play: () => void): void {
  election().run(key, play);
}

/** Keeps this tab and the others silent for the key. */
export function vetoChime(key: string): void {
  election().veto(key);
}

/**
 * Records the id among the last ones that sounded; false when it was there already (nothing to play).
 */
export function rememberChimed(id: string, storage: SafeStorage = localStore): boolean {
  const stored = storage.readJson(chimedKey);
  const list = Array.isArray(stored) ? stored.filter((v): v is string => typeof v === 'string') : [];
  if (list.includes(id)) return false;
  storage.set(chimedKey, JSON.stringify([...list, id].slice(-chimedMemory)));
  return true;
}

/** The notification sound for an id that has not sounded before, unless the switch is off. */
export function chimeOnce(id: string, storage: SafeStorage = localStore): void {
  if (!rememberChimed(id, storage)) return;
  if (!browserNotifyOn(storage)) return;
  playSound('notification', 0.2);
}
