// The tickets list: every ticket of the store as a card, local ones first with their sending state.
import { useMemo, useState } from 'react';
import { usePageTitle } from '../../../core/cabinet/workspace/WorkspaceContext';
import {
  Badge,
  Button,
  Dialog,
  EmptyState,
  ErrorState,
  Skeleton,
  TextField,
  type BadgeTone,
} from '../../../core/ui';
import type { Ticket } from './ticketRecord';
import { ticketOutbox } from './ticketsRuntime';
import type { LocalState } from './ticketStore';
import { useTicketList } from './useTickets';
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
} from './vocabulary';
import styles from './TicketsPage.module.css';

export const staleListText = 'Не удалось обновить список.';

const badgeTones: Record<StageTone, BadgeTone> = {
  new: 'accent',
  progress: 'warning',
  waiting: 'warning',
  completed: 'success',
  archived: 'neutral',
};

const createdMs = (t: Ticket) => Date.parse(t.createdAt) || 0;

export default function TicketsPage() {
  usePageTitle('Заявки — Кабинет');
  const { tickets, local, ready, loading, error, retry } = useTicketList();
  const [fixing, setFixing] = useState<string | null>(null);
  const sorted = useMemo(
    () =>
      [...tickets].sort(
        (a, b) => Number(Boolean(local[b.id])) - Number(Boolean(local[a.id])) || createdMs(b) - createdMs(a),
      ),
    [tickets, local],
  );

  if (loading) return <Skeleton lines={6} />;
  if (!ready && error) return <ErrorState message={error} onRetry={retry} />;

  return (
    <section className={styles.page} aria-label="Заявки">
      {error && (
        <div role="status" className={styles.stale}>
          <span>{staleListText}</span>
          <Button variant="link" onClick={retry}>
            Повторить
          </Button>
        </div>
      )}
      {sorted.length === 0 ? (
        <EmptyState title="Заявок нет" text="Новые заявки появятся здесь." />
      ) : (
        <ul className={styles.list}>
          {sorted.map((ticket) => (
            <TicketCard key={ticket.id} ticket={ticket} local={local[ticket.id]} onFix={setFixing} />
          ))}
        </ul>
      )}
      {fixing && <FixDialog id={fixing} onClose={() => setFixing(null)} />}
    </section>
  );
}

function TicketCard({
  ticket,
  local,
  onFix,
}: {
  ticket: Ticket;
  local: LocalState | undefined;
  onFix: (id: string) => void;
}) {
  const stage = displayStage(ticket);
  const progress = compactProgress(ticket);
  const number = !local ? `№ ${ticket.shortId}` : local.state === 'failed' ? 'Не отправлена' : 'Отправка…';
  return (
    <li className={styles.card} data-testid="ticket-card" data-ticket-id={ticket.id}>
      <div className={styles.head}>
        <span className={styles.number} data-testid="ticket-number">
          {number}
        </span>
        <Badge tone={kindTone(ticket.ticketType) === 'danger' ? 'danger' : 'neutral'}>
          {ticketTypeLabel(ticket.ticketType)}
        </Badge>
        <Badge tone={stage ? badgeTones[displayStageTones[stage]] : 'neutral'} dot>
          {statusLabel(ticket)}
        </Badge>
      </div>
      <p className={styles.object}>
        {[ticket.objectName, ticket.liftName, ticket.entrance && `подъезд ${ticket.entrance}`]
          .filter(Boolean)
          .join(' · ') || 'Объект не указан'}
      </p>
      {ticket.description && <p className={styles.description}>{ticket.description}</p>}
      <p className={styles.meta}>
        {[
          sourceCardLabel(ticket),
          cardDateLabel(ticket.createdAt),
          progress?.stage,
          ...(progress?.keyTimes ?? []),
        ]
          .filter(Boolean)
          .join(' · ')}
      </p>
      {local?.state === 'failed' && (
        <div className={styles.failed}>
          <p role="alert">{local.error}</p>
          <Button size="s" variant="secondary" onClick={() => ticketOutbox.retry(ticket.id)}>
            Повторить
          </Button>
          {ticketOutbox.editablePayload(ticket.id) && (
            <Button size="s" variant="secondary" onClick={() => onFix(ticket.id)}>
              Исправить
            </Button>
          )}
          <Button size="s" variant="ghost" onClick={() => ticketOutbox.discard(ticket.id)}>
            Удалить
          </Button>
        </div>
      )}
    </li>
  );
}

/** Changes what the Service API refused and sends the ticket again under its id. */
function FixDialog({ id, onClose }: { id: string; onClose: () => void }) {
  const [payload] = useState(() => ticketOutbox.editablePayload(id));
  const [description, setDescription] = useState(payload?.description ?? '');
  const [failure, setFailure] = useState('');
  if (!payload) return null;
  const send = () => {
    try {
      ticketOutbox.resubmit(id, { ...payload, description });
      onClose();
    } catch (error) {
      setFailure(error instanceof Error ? error.message : String(error));
    }
  };
  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      title="Исправить заявку"
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            Отмена
          </Button>
          <Button onClick={send}>Отправить</Button>
        </>
      }
    >
      <TextField
        label="Описание"
        value={description}
        onChange={(event) => setDescription(event.target.value)}
        error={failure || undefined}
      />
    </Dialog>
  );
}
