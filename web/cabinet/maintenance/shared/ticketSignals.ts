// Feeds the register's ticket signals from the ticket store: the lifts' "Стоит" and "В работе" and
// the cards' ticket lists follow every sync without a reload.
import { statusLabel, ticketStore, ticketTypeLabel, type Ticket } from '../../service/tickets';
import { connectLiftSignals, liftTicketsStore, type TicketSignal } from './liftSignals';

export function toTicketSignal(ticket: Ticket): TicketSignal {
  return {
    id: ticket.id,
    shortId: ticket.shortId,
    ticketType: ticket.ticketType,
    typeLabel: ticketTypeLabel(ticket.ticketType),
    status: ticket.status,
    description: ticket.description,
    createdAt: ticket.createdAt,
    eventTime: ticket.eventTime ?? null,
    objectId: ticket.objectId ?? null,
    liftId: ticket.liftId ?? null,
    liftTitle: ticket.liftName ?? null,
    mechanicName: ticket.assignedMechanicName ?? null,
    statusLabel: statusLabel(ticket),
  };
}

let connected = false;

/** Starts the feed once per page; later calls do nothing. */
export function connectTicketSignals(): void {
  if (connected) return;
  connected = true;
  let last: readonly Ticket[] | null = null;
  const push = () => {
    const { list } = ticketStore.getState();
    if (list === last) return;
    last = list;
    liftTicketsStore.setState({ tickets: list.map(toTicketSignal) });
  };
  ticketStore.subscribe(push);
  ticketStore.start();
  push();
  connectLiftSignals({ ticketsConnected: true });
}
