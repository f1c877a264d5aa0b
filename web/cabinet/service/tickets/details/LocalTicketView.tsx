// A ticket made in this client that the Service API has not taken yet: its sending state and the only
// things one can do with it (fix, retry, delete).
import { Button } from '../../../../core/ui';
import { openFixTicketDialog } from '../form/createTicketDialogStore';
import type { Ticket } from '../ticketRecord';
import { ticketOutbox } from '../ticketsRuntime';
import type { LocalState } from '../ticketStore';
import styles from './details.module.css';

export function LocalTicketNotice({
  ticket,
  local,
  onDeleted,
}: {
  ticket: Ticket;
  local: LocalState;
  onDeleted(): void;
}) {
  if (local.state === 'sending')
    return (
      <div className={styles.notice} role="status">
        <p className={styles.noticeTitle}>Отправка заявки</p>
        <p>Номер присвоит сервер после приема. Без сети заявка отправится при подключении.</p>
      </div>
    );
  return (
    <div className={`${styles.notice} ${styles.danger}`} role="alert">
      <p className={styles.noticeTitle}>Заявка не отправлена</p>
      <p>{local.error}</p>
      <div className={styles.actions}>
        {ticketOutbox.editablePayload(ticket.id) && (
          <Button size="s" variant="secondary" onClick={() => openFixTicketDialog(ticket.id)}>
            Исправить
          </Button>
        )}
        <Button size="s" variant="secondary" onClick={() => ticketOutbox.retry(ticket.id)}>
          Повторить
        </Button>
        <Button
          size="s"
          variant="ghost"
          onClick={() => {
            ticketOutbox.discard(ticket.id);
            onDeleted();
          }}
        >
          Удалить
        </Button>
      </div>
    </div>
  );
}
