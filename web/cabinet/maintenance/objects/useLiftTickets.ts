import { useEffect } from 'react';
import { useStore } from '../../../core/store/useStore';
import { liftTicketsStore, type TicketSignal } from '../shared/liftSignals';
import { connectTicketSignals } from '../shared/ticketSignals';

const selectTickets = (s: { tickets: readonly TicketSignal[] }) => s.tickets;

/** The tickets the register reads, live: a lift turns "Стоит" or "В работе" without a reload. */
export function useLiftTickets(): readonly TicketSignal[] {
  useEffect(connectTicketSignals, []);
  return useStore(liftTicketsStore, selectTickets);
}
