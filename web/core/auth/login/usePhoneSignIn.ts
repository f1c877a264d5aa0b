// The phone QR panel beside the sign-in form: a one-time link token shown as a QR code that the
// mobile application scans and approves, then polled until the phone answers.
import { useCallback, useEffect, useRef, useState } from 'react';
import { isAbortError } from '../../api/errors';
import { buildSettings } from '../../config/buildSettings';
import { useMediaQuery, useOnline, usePageVisible } from '../../hooks/pageSignals';
import { AuthError, authRequest, networkUnavailableCode, withQuery } from '../signin/authRequest';
import { pollInterval } from '../signin/pollInterval';

export type PhoneView =
  | { status: 'loading' }
  | { status: 'ready'; qrValue: string }
  | { status: 'expired'; reason: 'expired' | 'rejected' }
  | { status: 'error'; reason: 'connection' | 'other' };

interface LinkSession {
  token: string;
  qrValue: string;
  expiresAt: number | null;
  intervalMs: number;
  generation: number;
}

export const phonePanelMinWidth = '(min-width: 981px)';
export const phoneLinkFailedMessage = 'Не удалось создать QR-код. Повторите позже.';

/** The address the QR code carries: the public site's "/link" page with the token. */
export function phoneLinkAddress(token: string): string {
  return `${buildSettings.publicWebOrigin}/link?dl=${encodeURIComponent(token)}`;
}

function expiryOf(value: unknown): number | null {
  if (typeof value !== 'string' && typeof value !== 'number') return null;
  const at = new Date(value).getTime();
  return Number.isFinite(at) ? at : null;
}

interface Options {
  /** The form is on its first step. */
  onFirstStep: boolean;
  /** A form action runs. */
  busy: boolean;
  /** An approved answer: the sign-in result. */
  onApproved(result: Record<string, unknown>): void;
}

export function usePhoneSignIn({ onFirstStep, busy, onApproved }: Options) {
  const wide = useMediaQuery(phonePanelMinWidth);
  const visible = usePageVisible();
  const online = useOnline();
  const active = onFirstStep && wide && visible && !busy;

  const [view, setView] = useState<PhoneView>({ status: 'loading' });
  // Each restart asks for a new code; a session or a final state of an older generation is stale.
  const [generation, setGeneration] = useState(0);
  const session = useRef<LinkSession | null>(null);
  const settledAt = useRef<number | null>(null);
  const approved = useRef(onApproved);
  useEffect(() => {
    approved.current = onApproved;
  });

  const restart = useCallback(() => setGeneration((g) => g + 1), []);

  // A new code when the page becomes visible again, the network comes back or the form returns to
  // its first step.
  const previous = useRef({ visible, online, onFirstStep });
  useEffect(() => {
    const before = previous.current;
    previous.current = { visible, online, onFirstStep };
    if ((visible && !before.visible) || (online && !before.online) || (onFirstStep && !before.onFirstStep)) {
      restart();
    }
  }, [visible, online, onFirstStep, restart]);

  useEffect(() => {
    // Offline, the panel shows the connection notice; coming back online asks for a new code.
    if (!active || !online) return;
    if (settledAt.current === generation) return;

    const controller = new AbortController();
    let timer: ReturnType<typeof setTimeout> | undefined;
    const settle = (next: PhoneView) => {
      session.current = null;
      settledAt.current = generation;
      setView(next);
    };
    const failed = (error: unknown) => {
      if (controller.signal.aborted || isAbortError(error)) return;
      const connection = error instanceof AuthError && error.code === networkUnavailableCode;
      settle({ status: 'error', reason: connection ? 'connection' : 'other' });
    };

    const poll = async () => {
      const current = session.current;
      if (!current) return;
      if (current.expiresAt !== null && Date.now() >= current.expiresAt) {
        settle({ status: 'expired', reason: 'expired' });
        return;
      }
      try {
        const answer = await authRequest(
          withQuery('/auth/device-link/poll', { token: current.token }),
          undefined,
          controller.signal,
        );
        if (controller.signal.aborted) return;
        if (answer.status === 'pending') {
          timer = setTimeout(poll, current.intervalMs);
        } else if (answer.status === 'approved') {
          session.current = null;
          settledAt.current = generation;
          approved.current(answer);
        } else {
          settle({ status: 'expired', reason: answer.status === 'rejected' ? 'rejected' : 'expired' });
        }
      } catch (error) {
        failed(error);
      }
    };

    const start = async () => {
      setView({ status: 'loading' });
      try {
        const answer = await authRequest('/auth/device-link/start', undefined, controller.signal, true);
        if (controller.signal.aborted) return;
        if (typeof answer.token !== 'string' || answer.token === '') {
          throw new AuthError(phoneLinkFailedMessage, 'client/no_token');
        }
        const qrValue = phoneLinkAddress(answer.token);
        session.current = {
          token: answer.token,
          qrValue,
          expiresAt: expiryOf(answer.expiresAt),
          intervalMs: pollInterval(answer.pollIntervalMs),
          generation,
        };
        setView({ status: 'ready', qrValue });
        timer = setTimeout(poll, session.current.intervalMs);
      } catch (error) {
        failed(error);
      }
    };

    // Back from a pause (a form action, a narrow window) with a live code: keep polling it.
    if (session.current && session.current.generation === generation) {
      timer = setTimeout(poll, session.current.intervalMs);
    } else {
      void start();
    }
    return () => {
      controller.abort();
      clearTimeout(timer);
    };
  }, [active, online, generation]);

  const shownView: PhoneView = online ? view : { status: 'error', reason: 'connection' };
  return { view: shownView, restart, shown: wide };
}
