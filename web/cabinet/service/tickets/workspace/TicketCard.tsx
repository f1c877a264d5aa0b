// One ticket of a list: number, time, status, place, progress, kind, text, creator and mechanic,
// with its menu; local tickets show their sending state and only retry, fix and delete.
import { memo, type ReactNode } from 'react';
import {
  Badge,
  Button,
  Checkbox,
  DropdownMenu,
  IconButton,
  IconMore,
  VisuallyHidden,
  type BadgeTone,
  type MenuEntry,
} from '../../../../core/ui';
import type { Ticket } from '../ticketRecord';
import { ticketOutbox } from '../ticketsRuntime';
import type { LocalState } from '../ticketStore';
import {
  cardDateLabel,
  compactProgress,
  displayStage,
  displayStageTones,
  kindTone,
  sourceCardLabel,
  statusLabel,
  ticketTypeLabel,
  type StageTone,
} from '../vocabulary';
import styles from './workspace.module.css';

/** The badge colour of each display stage; the details use the same. */
export const badgeTones: Record<StageTone, BadgeTone> = {
  new: 'accent',
  progress: 'warning',
  waiting: 'warning',
  completed: 'success',
  archived: 'neutral',
};

export function cardNumber(ticket: Ticket, local: LocalState | undefined): string {
  if (!local) return `№ ${ticket.shortId}`;
  return local.state === 'failed' ? 'Не отправлена' : 'Отправка…';
}

function cardText(ticket: Ticket): string {
  const report = ticket.completionReport?.trim();
  if ((ticket.status === 'completed' || ticket.status === 'archived') && report) return `Сделано: ${report}`;
  return ticket.description.trim() || 'Описание не указано';
}

export interface TicketCardProps {
  ticket: Ticket;
  local?: LocalState;
  /** The menu of a server ticket (stable across renders, so unchanged cards are not redrawn). */
  menuOf?(ticket: Ticket): readonly MenuEntry[];
  selectable?: boolean;
  selected?: boolean;
  onSelect?(id: string, selected: boolean): void;
  onOpen?(id: string): void;
  onFix?(id: string): void;
  onDeleteLocal?(id: string): void;
  /** The proposed section's buttons. */
  actions?: ReactNode;
  current?: boolean;
}

export const TicketCard = memo(function TicketCard({
  ticket,
  local,
  menuOf,
  selectable,
  selected,
  onSelect,
  onOpen,
  onFix,
  onDeleteLocal,
  actions,
  current,
}: TicketCardProps) {
  const stage = displayStage(ticket);
  const progress = compactProgress(ticket);
  const number = cardNumber(ticket, local);
  const kind = ticket.ticketType ? ticketTypeLabel(ticket.ticketType) : 'Тип не указан';
  const menu = !local && menuOf ? menuOf(ticket) : null;
  return (
    <article
      className={styles.card}
      data-testid="ticket-card"
      data-ticket-id={ticket.id}
      data-current={current ? '' : undefined}
      aria-label={local ? number : `Заявка ${number}`}
    >
      <div className={styles.cardHead}>
        {selectable && (
          <Checkbox
            label={<VisuallyHidden>Выбрать заявку {number}</VisuallyHidden>}
            checked={Boolean(selected)}
            onCheckedChange={(checked) => onSelect?.(ticket.id, checked === true)}
          />
        )}
        {onOpen && !local ? (
          <button type="button" className={styles.number} onClick={() => onOpen(ticket.id)}>
            <span data-testid="ticket-number">{number}</span>
          </button>
        ) : (
          <span className={styles.number} data-testid="ticket-number">
            {number}
          </span>
        )}
        <span className={styles.date}>{cardDateLabel(ticket.createdAt)}</span>
        <span className={styles.spacer} />
        <Badge tone={stage ? badgeTones[displayStageTones[stage]] : 'neutral'} dot>
          {statusLabel(ticket)}
        </Badge>
        {menu && menu.length > 0 && (
          <DropdownMenu
            align="end"
            label={`Действия с заявкой ${number}`}
            entries={menu}
            trigger={<IconButton label="Действия" icon={<IconMore size={18} />} size="s" />}
          />
        )}
      </div>
      <p className={styles.place}>
        <span>{ticket.objectName?.trim() || 'Объект не указан'}</span>
        <span className={styles.lift}>{ticket.liftName?.trim() || 'Лифт не указан'}</span>
      </p>
      {progress && <p className={styles.progress}>{[progress.stage, ...progress.keyTimes].join(' · ')}</p>}
      <div className={styles.kindLine}>
        <Badge tone={kindTone(ticket.ticketType) === 'danger' ? 'danger' : 'neutral'}>{kind}</Badge>
      </div>
      <p className={styles.text}>{cardText(ticket)}</p>
      <dl className={styles.people}>
        <div>
          <dt>Создатель</dt>
          <dd>{sourceCardLabel(ticket)}</dd>
        </div>
        <div>
          <dt>Механик</dt>
          <dd>{ticket.assignedMechanicName?.trim() || 'Не назначен'}</dd>
        </div>
      </dl>
      {local?.state === 'failed' && (
        <div className={styles.failed}>
          <p role="alert">{local.error}</p>
          <Button size="s" variant="secondary" onClick={() => ticketOutbox.retry(ticket.id)}>
            Повторить
          </Button>
          {onFix && ticketOutbox.editablePayload(ticket.id) && (
            <Button size="s" variant="secondary" onClick={() => onFix(ticket.id)}>
              Исправить
            </Button>
          )}
          {onDeleteLocal && (
            <Button size="s" variant="ghost" onClick={() => onDeleteLocal(ticket.id)}>
              Удалить
            </Button>
          )}
        </div>
      )}
      {actions && <div className={styles.cardActions}>{actions}</div>}
    </article>
  );
});
