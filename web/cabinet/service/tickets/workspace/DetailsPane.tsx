// The details beside the list. The full details with their work actions live on the ticket's own
// page; until they are built into the pane it shows the essentials and the way there.
import { withQuery } from '../../../../core/cabinet/areas';
import { buttonClassName, EmptyState, IconButton, IconClose } from '../../../../core/ui';
import { useTicket } from '../useTickets';
import { statusLabel, ticketTypeLabel } from '../vocabulary';
import styles from './workspace.module.css';

export function DetailsPane({ id, onClose }: { id: string; onClose(): void }) {
  const ticket = useTicket(id);
  const href = withQuery('/cabinet/tickets/view/', { id });
  return (
    <aside className={styles.details} aria-label="Детали заявки">
      <header className={styles.detailsHead}>
        <h2>Детали заявки</h2>
        <IconButton label="Закрыть" icon={<IconClose size={18} />} onClick={onClose} />
      </header>
      {ticket ? (
        <dl className={styles.detailsFields}>
          <dt>Номер</dt>
          <dd>{ticket.shortId ? `№ ${ticket.shortId}` : 'Отправка…'}</dd>
          <dt>Статус</dt>
          <dd>{statusLabel(ticket)}</dd>
          <dt>Тип</dt>
          <dd>{ticket.ticketType ? ticketTypeLabel(ticket.ticketType) : 'Тип не указан'}</dd>
          <dt>Объект</dt>
          <dd>{ticket.objectName || 'Объект не указан'}</dd>
          <dt>Описание</dt>
          <dd>{ticket.description || 'Описание не указано'}</dd>
        </dl>
      ) : (
        <EmptyState title="Заявка не найдена в списке" text="Она могла быть удалена или еще загружается." />
      )}
      <a className={buttonClassName({ variant: 'secondary' })} href={href}>
        Открыть заявку
      </a>
    </aside>
  );
}
