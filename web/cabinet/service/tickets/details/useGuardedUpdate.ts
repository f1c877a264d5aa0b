// The one way the details screen changes a ticket: read it afresh, compute the change from that copy,
// send it with the copy's `updatedAt`, so a change someone made meanwhile is refused, not overwritten.
import { useCallback, useEffect, useRef, useState } from 'react';
import { NetError } from '../../../../core/api';
import type { Ticket } from '../ticketRecord';
import { ticketsApi } from '../ticketsApi';
import { ticketStore } from '../ticketsRuntime';
import type { ActionResult, GuardedUpdate } from './contract';

export const waitForSaveText = 'Дождитесь сохранения заявки.';
export const switchedText = 'Открыта другая заявка. Изменения не отправлены.';

/** A refusal of the Service API (409 for a stale copy, 403, 404) reads as its own message. */
export function actionFailureText(error: unknown, failure: string): string {
  if (error instanceof NetError && error.status >= 400 && error.status < 500 && error.message)
    return error.message;
  return failure;
}

export interface ActionNotice {
  tone: 'result' | 'failure';
  text: string;
}

export interface GuardedUpdateHost {
  guardedUpdate: GuardedUpdate;
  busy: boolean;
  notice: ActionNotice | null;
  showResult(text: string): void;
  showFailure(text: string): void;
}

/**
 * `id` is the shown ticket's; `adopt` shows and stores a ticket obtained here. Only one change runs at
 * a time; a change that finds the screen on another ticket when its fresh copy arrives is dropped.
 */
export function useGuardedUpdate(id: string, adopt: (ticket: Ticket) => void): GuardedUpdateHost {
  // The ticket whose change runs; another ticket opened meanwhile starts free of it.
  const inFlight = useRef<string | null>(null);
  const [busyId, setBusyId] = useState<string | null>(null);
  const [notice, setNotice] = useState<(ActionNotice & { id: string }) | null>(null);
  const idRef = useRef(id);
  const mounted = useRef(true);
  useEffect(() => {
    idRef.current = id;
  });
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const guardedUpdate = useCallback<GuardedUpdate>(
    async (compute, failure) => {
      const started = idRef.current;
      if (inFlight.current === started || !started || ticketStore.isLocal(started))
        return { ok: false, message: waitForSaveText };
      inFlight.current = started;
      setBusyId(started);
      const fail = (message: string): ActionResult => ({ ok: false, message });
      const switched = () => !mounted.current || idRef.current !== started;
      try {
        let current: Ticket;
        try {
          current = await ticketsApi.get(started);
        } catch (error) {
          return fail(actionFailureText(error, failure));
        }
        if (switched()) return fail(switchedText);
        adopt(current);
        const patch = compute(current);
        if ('refusal' in patch) return fail(patch.refusal);
        let saved: Ticket;
        try {
          saved = await ticketsApi.update(started, { ...patch, expectedUpdatedAt: current.updatedAt });
        } catch (error) {
          return fail(actionFailureText(error, failure));
        }
        ticketStore.upsert(saved);
        if (!switched()) adopt(saved);
        return { ok: true, ticket: saved };
      } finally {
        if (inFlight.current === started) inFlight.current = null;
        if (mounted.current) setBusyId((b) => (b === started ? null : b));
      }
    },
    [adopt],
  );

  const showResult = useCallback(
    (text: string) => setNotice({ tone: 'result', text, id: idRef.current }),
    [],
  );
  const showFailure = useCallback(
    (text: string) => setNotice({ tone: 'failure', text, id: idRef.current }),
    [],
  );

  return {
    guardedUpdate,
    busy: busyId !== null && busyId === id,
    // A notice belongs to the ticket it was made on.
    notice: notice && notice.id === id ? { tone: notice.tone, text: notice.text } : null,
    showResult,
    showFailure,
  };
}
