// The shown ticket: the store's copy at once, then the Service API's; a newer copy arriving in the
// store later replaces it, and every ticket obtained here goes back to the store.
import { useCallback, useEffect, useRef, useState } from 'react';
import { NetError } from '../../../../core/api';
import type { Ticket } from '../ticketRecord';
import { ticketsApi } from '../ticketsApi';
import { ticketStore } from '../ticketsRuntime';
import type { LocalState } from '../ticketStore';
import { useLocalState, useTicket } from '../useTickets';
import { isNewerCopy } from './detailsRules';

export const loadFailedText = 'Не удалось загрузить заявку.';

export interface LoadFailure {
  message: string;
  /** 403 or 404: the ticket is not there for this person, whatever copy the store holds. */
  gone: boolean;
}

export interface TicketDetailsLoad {
  /** The ticket to show; null while nothing is known or when the failure is `gone`. */
  ticket: Ticket | null;
  local: LocalState | null;
  loading: boolean;
  failure: LoadFailure | null;
  retry(): void;
  /** Takes a ticket obtained by an action: shown and written to the store. */
  adopt(ticket: Ticket): void;
}

interface State {
  id: string;
  ticket: Ticket | null;
  loading: boolean;
  failure: LoadFailure | null;
}

const fresh = (id: string): State => ({ id, ticket: null, loading: id !== '', failure: null });

export function failureOf(error: unknown): LoadFailure {
  const status = error instanceof NetError ? error.status : 0;
  const message = error instanceof Error && error.message ? error.message : loadFailedText;
  return { message, gone: status === 403 || status === 404 };
}

export function useTicketDetails(id: string): TicketDetailsLoad {
  const stored = useTicket(id);
  const local = useLocalState(id);
  const [state, setState] = useState<State>(() => fresh(id));
  const [attempt, setAttempt] = useState(0);
  // Another ticket starts from nothing of the previous one.
  if (state.id !== id) setState(fresh(id));
  const idRef = useRef(id);
  useEffect(() => {
    idRef.current = id;
  });

  const isLocal = local !== null;
  useEffect(() => {
    if (!id || isLocal) return;
    let current = true;
    void ticketsApi.get(id).then(
      (ticket) => {
        if (!current) return;
        ticketStore.upsert(ticket);
        setState((s) => (s.id === id ? { id, ticket, loading: false, failure: null } : s));
      },
      (error: unknown) => {
        if (!current) return;
        setState((s) => (s.id === id ? { ...s, loading: false, failure: failureOf(error) } : s));
      },
    );
    return () => {
      current = false;
    };
  }, [id, isLocal, attempt]);

  const retry = useCallback(() => {
    setState((s) => ({ ...s, loading: true, failure: null }));
    setAttempt((n) => n + 1);
  }, []);

  const adopt = useCallback((ticket: Ticket) => {
    ticketStore.upsert(ticket);
    if (ticket.id === idRef.current)
      setState((s) => (s.id === ticket.id ? { ...s, ticket, failure: null, loading: false } : s));
  }, []);

  const own = state.id === id ? state : fresh(id);
  let ticket: Ticket | null;
  if (isLocal) ticket = stored;
  else if (own.failure?.gone) ticket = null;
  else ticket = stored && (!own.ticket || isNewerCopy(stored, own.ticket)) ? stored : own.ticket;
  return { ticket, local, loading: own.loading, failure: isLocal ? null : own.failure, retry, adopt };
}
