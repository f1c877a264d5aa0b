// What the signed-in person may do on the shown ticket. The Service API checks the same; this only
// decides which buttons are offered.
import type { CapabilitiesState } from '../../../../core/cabinet/access/capabilitiesStore';
import type { Ticket } from '../ticketRecord';
import type { DetailsRights } from './contract';

export const noRights: DetailsRights = {
  manage: false,
  accept: false,
  report: false,
  close: false,
  resume: false,
  archive: false,
  unarchive: false,
  remove: false,
  assign: false,
};

type RightsTicket = Pick<Ticket, 'status' | 'assignedMechanicId'>;

/**
 * `has` answers for one right key; `me` is the signed-in user's id ('' when unknown). A local ticket
 * (not yet accepted by the Service API) allows nothing.
 */
export function detailsRights(
  ticket: RightsTicket,
  has: (right: string) => boolean,
  me: string,
  local: boolean,
): DetailsRights {
  if (local) return noRights;
  const manage = has('tickets.update.any');
  const mine = me !== '' && ticket.assignedMechanicId != null && String(ticket.assignedMechanicId) === me;
  const { status } = ticket;
  const fieldWork = status === 'in_progress' && (manage || mine);
  return {
    manage,
    accept: status === 'new' && (manage || has('tickets.action.accept')),
    report:
      (status === 'in_progress' && mine) ||
      (status === 'completed' && (mine || manage)) ||
      (status === 'archived' && manage),
    close: fieldWork,
    resume: status === 'waiting' && (manage || mine),
    archive: status === 'completed' && manage,
    unarchive: status === 'archived' && manage,
    remove: has('tickets.delete'),
    assign: has('tickets.assign'),
  };
}

/** Rights are granted until they are loaded. */
export const rightTester =
  (state: Pick<CapabilitiesState, 'ready' | 'perms'>) =>
  (right: string): boolean =>
    !state.ready || state.perms.includes(right);
