// The blocks read from the ticket store: the metric cards, the attention list and the mechanics.
import { useState } from 'react';
import { Dialog } from '../../../core/ui';
import { statusLabel, ticketsArea, ticketTypeLabel, type Ticket } from '../tickets';
import { shortDate } from './homeTime';
import {
  attentionOrder,
  attentionUnassigned,
  ageText,
  closingTable,
  intervalLabels,
  mechanicsLoad,
  mechanicsWord,
  type MechanicLoad,
  type MetricCard,
} from './ticketMetrics';
import { instant } from './homeTime';
import styles from './home.module.css';

export function MetricCards({ cards }: { cards: MetricCard[] }) {
  return (
    <div className={styles.cards}>
      {cards.map((card) => {
        const body = (
          <>
            <span className={styles.cardLabel}>{card.label}</span>
            <span className={styles.cardValue}>
              {card.value}
              {card.unit && <small> {card.unit}</small>}
            </span>
            <span className={card.noteStrong ? styles.noteStrong : styles.note}>{card.note}</span>
          </>
        );
        return card.href ? (
          <a key={card.label} className={styles.card} href={card.href} data-metric={card.label}>
            {body}
          </a>
        ) : (
          <div key={card.label} className={styles.card} data-metric={card.label}>
            {body}
          </div>
        );
      })}
    </div>
  );
}

export function AttentionList({
  tickets,
  counted,
  now,
}: {
  tickets: readonly Ticket[];
  counted: boolean;
  now: number;
}) {
  const [filter, setFilter] = useState<'all' | 'unassigned'>('all');
  const ordered = attentionOrder(tickets);
  const unassigned = attentionUnassigned(tickets);
  const shown = filter === 'all' ? ordered : unassigned;
  const label = (text: string, n: number) => (counted ? `${text} · ${n}` : text);
  return (
    <>
      <div className={styles.filters} role="group" aria-label="Фильтр заявок">
        <button type="button" aria-pressed={filter === 'all'} onClick={() => setFilter('all')}>
          {label('Все', ordered.length)}
        </button>
        <button type="button" aria-pressed={filter === 'unassigned'} onClick={() => setFilter('unassigned')}>
          {label('Без механика', unassigned.length)}
        </button>
      </div>
      {shown.length === 0 ? (
        filter === 'all' ? (
          <p className={styles.empty}>Открытых заявок нет</p>
        ) : (
          <p className={styles.empty}>
            Все заявки назначены
            <br />
            <small>Другие заявки доступны в списке всех открытых</small>
          </p>
        )
      ) : (
        <ul className={styles.rows} aria-label="Заявки, требующие внимания">
          {shown.slice(0, 4).map((t) => (
            <li key={t.id} data-ticket-id={t.id}>
              <a href={ticketsArea.routes.ticket(t.id)} className={styles.row}>
                <span className={t.ticketType === 'stuck' ? styles.kindDanger : styles.kind}>
                  {ticketTypeLabel(t.ticketType)}
                </span>
                <span className={styles.rowMain}>
                  <strong>{t.objectName || 'Объект не указан'}</strong>
                  <span>{t.description}</span>
                </span>
                <span className={styles.rowSide}>
                  <span>{statusLabel(t)}</span>
                  <span>{t.assignedMechanicName?.trim() || 'Без механика'}</span>
                  <span>{ageText(instant(t.createdAt) ?? now, now)}</span>
                </span>
              </a>
            </li>
          ))}
        </ul>
      )}
      {shown.length > 4 && (
        <a className={styles.more} href={ticketsArea.routes.tickets()}>
          Открыть все заявки
        </a>
      )}
    </>
  );
}

export function hasMechanics(tickets: readonly Ticket[], now: number): boolean {
  const load = mechanicsLoad(tickets, now);
  return load.rows.length > 0 || load.unassignedOpen > 0;
}

export function Mechanics({ tickets, now }: { tickets: readonly Ticket[]; now: number }) {
  const { rows, unassignedOpen } = mechanicsLoad(tickets, now);
  const [detail, setDetail] = useState<MechanicLoad | null>(null);
  const rest = rows.slice(3);
  return (
    <>
      <ul className={styles.rows}>
        {rows.slice(0, 3).map((m) => (
          <li key={m.key} className={styles.mechanic}>
            <span className={styles.avatar} aria-hidden>
              {m.name.charAt(0)}
            </span>
            <span className={styles.rowMain}>{m.name}</span>
            <span className={styles.stat}>
              <small>Открыто</small> {m.open}
            </span>
            <span className={styles.stat}>
              <small>Закрыто</small>{' '}
              <button
                type="button"
                className={styles.linkButton}
                aria-label={`Закрыто: ${m.closed}, ${m.name}`}
                onClick={() => setDetail(m)}
              >
                {m.closed}
              </button>
            </span>
          </li>
        ))}
        {rest.length > 0 && (
          <li className={styles.mechanic}>
            Еще {mechanicsWord(rest.length)}: {rest.reduce((s, m) => s + m.open, 0)} открыто ·{' '}
            {rest.reduce((s, m) => s + m.closed, 0)} закрыто
          </li>
        )}
        {unassignedOpen > 0 && (
          <li className={styles.mechanic}>
            <span className={styles.rowMain}>Механик не назначен</span>
            <span className={styles.stat}>{unassignedOpen}</span>
          </li>
        )}
      </ul>
      {detail && (
        <Dialog
          open
          onOpenChange={(open) => !open && setDetail(null)}
          title={detail.name}
          description="Закрытые заявки за 7 дней. Интервалы по 4 часа."
        >
          <ClosingTable closings={detail.closings} now={now} />
        </Dialog>
      )}
    </>
  );
}

function ClosingTable({ closings, now }: { closings: number[]; now: number }) {
  const { starts, cells } = closingTable(closings, now);
  const columnTotals = intervalLabels.map((_, j) => cells.reduce((s, row) => s + row[j], 0));
  return (
    <table className={styles.table}>
      <thead>
        <tr>
          <th scope="col">День</th>
          {intervalLabels.map((l) => (
            <th key={l} scope="col">
              {l}
            </th>
          ))}
          <th scope="col">Всего</th>
        </tr>
      </thead>
      <tbody>
        {starts.map((start, i) => (
          <tr key={start}>
            <th scope="row">{shortDate(start)}</th>
            {cells[i].map((n, j) => (
              <td key={j}>{n || ''}</td>
            ))}
            <td>{cells[i].reduce((s, n) => s + n, 0)}</td>
          </tr>
        ))}
      </tbody>
      <tfoot>
        <tr>
          <th scope="row">Всего</th>
          {columnTotals.map((n, j) => (
            <td key={j}>{n}</td>
          ))}
          <td>{closings.length}</td>
        </tr>
      </tfoot>
    </table>
  );
}
