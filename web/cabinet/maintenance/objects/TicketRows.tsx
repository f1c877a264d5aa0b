// Tickets of an object or a lift, as the tickets area reports them.
import { Badge } from '../../../core/ui';
import { relativeTimeLabel } from '../../../core/ui/dateLabels';
import { cabinetRoutes } from '../../routes';
import { ticketTypeLabel, type TicketSignal } from '../shared/liftSignals';
import styles from './registry.module.css';

export function TicketRows({ tickets, empty }: { tickets: readonly TicketSignal[]; empty: string }) {
  if (tickets.length === 0) return <p className={styles.muted}>{empty}</p>;
  return (
    <ul className={styles.list}>
      {tickets.map((ticket) => (
        <li key={ticket.id}>
          <a className={styles.row} href={cabinetRoutes.ticket(ticket.id)}>
            <span className={styles.rowMain}>
              <span className={styles.rowTitle}>
                № {ticket.shortId} · {ticketTypeLabel(ticket)}
              </span>
              {ticket.description && <span className={styles.rowText}>{ticket.description}</span>}
              <span className={styles.rowText}>
                {[ticket.liftTitle, ticket.mechanicName, relativeTimeLabel(ticket.createdAt)]
                  .filter(Boolean)
                  .join(' · ')}
              </span>
            </span>
            <Badge>{ticket.statusLabel || ticket.status}</Badge>
          </a>
        </li>
      ))}
    </ul>
  );
}

const newestFirst = (a: TicketSignal, b: TicketSignal) => Date.parse(b.createdAt) - Date.parse(a.createdAt);

export function sortNewestFirst(tickets: readonly TicketSignal[]): TicketSignal[] {
  return [...tickets].sort(newestFirst);
}
