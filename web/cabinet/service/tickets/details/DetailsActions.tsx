// The main action of the details (accept, resume, close or archive), the return from the archive, the
// editor's button, and the notices of what the last action did.
import { useState, type ReactNode } from 'react';
import { Button, ConfirmDialog } from '../../../../core/ui';
import type { ActionHost, DetailsRights } from './contract';
import type { Ticket } from '../ticketRecord';
import type { TicketPatch } from '../ticketsApi';
import { lastHoldReasons } from './report';
import { mainAction } from './detailsRules';
import type { ActionNotice } from './useGuardedUpdate';
import styles from './details.module.css';

export interface Me {
  id: string;
  name: string;
}

interface StatusAction {
  /** Re-checks the right on the fresh copy. */
  allowed(rights: DetailsRights): boolean;
  patch(me: Me): TicketPatch;
  done: string;
  refusal: string;
  failure: string;
}

export const statusActions = {
  accept: {
    allowed: (r) => r.accept,
    patch: (me) => ({ status: 'in_progress', assignedMechanicId: me.id, assignedMechanicName: me.name }),
    done: 'Заявка взята в работу',
    refusal: 'Не удалось взять заявку в работу.',
    failure: 'Не удалось взять заявку в работу.',
  },
  resume: {
    allowed: (r) => r.resume,
    patch: () => ({ status: 'in_progress' }),
    done: 'Работы возобновлены',
    refusal: 'Возобновление работ недоступно. Обновите заявку.',
    failure: 'Не удалось изменить статус.',
  },
  archive: {
    allowed: (r) => r.archive,
    patch: () => ({ status: 'archived' }),
    done: 'Заявка в архиве',
    refusal: 'Архивирование недоступно. Обновите заявку.',
    failure: 'Не удалось архивировать заявку.',
  },
  unarchive: {
    allowed: (r) => r.unarchive,
    patch: () => ({ status: 'completed' }),
    done: 'Заявка возвращена из архива',
    refusal: 'Возврат из архива недоступен. Обновите заявку.',
    failure: 'Не удалось вернуть заявку из архива.',
  },
} satisfies Record<string, StatusAction>;

export type StatusActionName = keyof typeof statusActions;

export interface DetailsActionsProps {
  host: ActionHost;
  /** The rights the fresh copy gives; the screen's own rule. */
  rightsOf(ticket: Ticket): DetailsRights;
  me: Me;
  /** The close piece's button; shown when closing is the main action. */
  closeButton?: ReactNode;
  /** Further buttons beside the main one (the repair action). */
  extra?: ReactNode;
  /** Opens the editor; null when the person may not edit. */
  onEdit: (() => void) | null;
  notice: ActionNotice | null;
}

export function DetailsActions({
  host,
  rightsOf,
  me,
  closeButton,
  extra,
  onEdit,
  notice,
}: DetailsActionsProps) {
  const { ticket, rights, busy } = host;
  const [confirm, setConfirm] = useState<'archive' | 'unarchive' | null>(null);
  const main = mainAction(rights);

  async function run(name: StatusActionName) {
    const action: StatusAction = statusActions[name];
    const result = await host.guardedUpdate(
      (fresh) => (action.allowed(rightsOf(fresh)) ? action.patch(me) : { refusal: action.refusal }),
      action.failure,
    );
    if (result.ok) host.showResult(action.done);
    else host.showFailure(result.message);
  }

  const holdReasons = ticket.status === 'waiting' ? lastHoldReasons(ticket.completionReport) : null;
  return (
    <div className={styles.section}>
      {notice?.tone === 'failure' && (
        <div className={`${styles.notice} ${styles.danger}`} role="alert">
          <p className={styles.noticeTitle}>Действие не выполнено</p>
          <p>{notice.text}</p>
        </div>
      )}
      {ticket.status === 'waiting' && (
        <div className={styles.notice} role="status">
          <p className={styles.noticeTitle}>Работы приостановлены</p>
          {holdReasons && <p>{holdReasons}</p>}
        </div>
      )}
      <div className={styles.actions}>
        {main === 'accept' && (
          <Button loading={busy} loadingLabel="Принятие…" onClick={() => void run('accept')}>
            Принять в работу
          </Button>
        )}
        {main === 'resume' && (
          <Button loading={busy} loadingLabel="Возобновление…" onClick={() => void run('resume')}>
            Возобновить работу
          </Button>
        )}
        {main === 'close' && closeButton}
        {main === 'archive' && (
          <Button disabled={busy} onClick={() => setConfirm('archive')}>
            {busy ? 'Архивирование…' : 'Архивировать'}
          </Button>
        )}
        {main === null && ticket.status === 'archived' && rights.manage && (
          <Button variant="secondary" disabled>
            В архиве
          </Button>
        )}
        {rights.unarchive && (
          <Button variant="secondary" disabled={busy} onClick={() => setConfirm('unarchive')}>
            {busy ? 'Возврат…' : 'Вернуть из архива'}
          </Button>
        )}
        {extra}
        {onEdit && (
          <Button variant="secondary" disabled={busy} onClick={onEdit}>
            Редактировать
          </Button>
        )}
      </div>
      {notice?.tone === 'result' && (
        <p className={styles.result} role="status">
          {notice.text}
        </p>
      )}
      <ConfirmDialog
        open={confirm === 'archive'}
        onOpenChange={(open) => !open && setConfirm(null)}
        title="Архивировать заявку?"
        confirmLabel="Архивировать"
        confirmingLabel="Архивирование…"
        onConfirm={async () => {
          setConfirm(null);
          await run('archive');
        }}
      />
      <ConfirmDialog
        open={confirm === 'unarchive'}
        onOpenChange={(open) => !open && setConfirm(null)}
        title="Вернуть из архива?"
        confirmLabel="Вернуть"
        confirmingLabel="Возврат…"
        onConfirm={async () => {
          setConfirm(null);
          await run('unarchive');
        }}
      />
    </div>
  );
}
