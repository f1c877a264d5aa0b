// The details beside the list: the ticket's own screen, with the way to its page.
import { withQuery } from '../../../../core/cabinet/areas';
import { IconButton, IconClose } from '../../../../core/ui';
import { TicketDetails } from '../details/TicketDetails';
import styles from './workspace.module.css';

export function DetailsPane({ id, edit, onClose }: { id: string; edit: boolean; onClose(): void }) {
  return (
    <aside className={styles.details} aria-label="Детали заявки">
      <header className={styles.detailsHead}>
        <h2>Детали заявки</h2>
        <span className={styles.spacer} />
        <a className={styles.openLink} href={withQuery('/cabinet/tickets/view/', { id })}>
          Открыть заявку
        </a>
        <IconButton label="Закрыть" icon={<IconClose size={18} />} onClick={onClose} />
      </header>
      <TicketDetails id={id} edit={edit} onLeave={onClose} />
    </aside>
  );
}
