// Views read the ticket store through these; the first one that runs starts the store.
import { useEffect } from 'react';
import { capabilitiesStore, type CapabilitiesState } from '../../../core/cabinet/access/capabilitiesStore';
import { shallowEqual, useStore } from '../../../core/store/useStore';
import type { Ticket } from './ticketRecord';
import { ticketStore } from './ticketsRuntime';
import { listRight, type LocalState, type TicketStoreState } from './ticketStore';

export interface TicketListView {
  /** Empty without the right to see tickets. */
  tickets: Ticket[];
  local: Record<string, LocalState>;
  ready: boolean;
  /** Allowed, not ready and no error. */
  loading: boolean;
  error: string;
  syncedAt: number | null;
  retry: () => void;
}

const noTickets: Ticket[] = [];
const noLocal: Record<string, LocalState> = {};
const retry = () => ticketStore.startAndSync();

// Screens assume the right until the rights are loaded.
const selectAllowed = (s: CapabilitiesState) => !s.ready || s.perms.includes(listRight);
const selectList = (s: TicketStoreState) => ({
  list: s.list,
  local: s.local,
  ready: s.ready,
  error: s.error,
  syncedAt: s.syncedAt,
});

function useStarted() {
  useEffect(() => ticketStore.start(), []);
}

export function useTicketList(): TicketListView {
  useStarted();
  const allowed = useStore(capabilitiesStore, selectAllowed);
  const s = useStore(ticketStore, selectList, shallowEqual);
  return {
    tickets: allowed ? s.list : noTickets,
    local: allowed ? s.local : noLocal,
    ready: s.ready,
    loading: allowed && !s.ready && !s.error,
    error: allowed ? s.error : '',
    syncedAt: s.syncedAt,
    retry,
  };
}

export function useTicket(id: string): Ticket | null {
  useStarted();
  return useStore(ticketStore, (s) => s.list.find((t) => t.id === id) ?? null);
}

export function useLocalState(id: string): LocalState | null {
  useStarted();
  return useStore(ticketStore, (s) => s.local[id] ?? null);
}
