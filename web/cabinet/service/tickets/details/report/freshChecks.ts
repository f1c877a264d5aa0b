// Every action re-checks its right on the copy fetched just before writing: the ticket may have moved
// on since the screen showed it. The Service API decides in the end; these give the action's own text.
import { sessionStore } from '../../../../../core/auth/sessionStore';
import type { Ticket } from '../../ticketRecord';

export function assignedToMe(ticket: Ticket, me = sessionStore.snapshot().user?.id): boolean {
  return me !== undefined && me !== null && String(me) !== '' && ticket.assignedMechanicId === String(me);
}

/** Closing, holding and the other field actions. */
export function fieldActionsOpen(ticket: Ticket, manage: boolean, me?: string): boolean {
  return ticket.status === 'in_progress' && (manage || assignedToMe(ticket, me));
}

/** Writing to the report (an entry or attachments). */
export function reportOpen(ticket: Ticket, manage: boolean, me?: string): boolean {
  const mine = assignedToMe(ticket, me);
  switch (ticket.status) {
    case 'in_progress':
      return mine;
    case 'completed':
      return mine || manage;
    case 'archived':
      return manage;
    default:
      return false;
  }
}
