// One visit in the hub's list: day, state, place, works, the lifts' progress and who goes.
import { Badge, cx, type BadgeTone } from '../../../core/ui';
import { compactWeekdayDay } from '../../../core/dates';
import type { VisitRow } from '../shared/visitRow';
import {
  placeLine,
  relativeDay,
  typeLine,
  visitCategory,
  visitDescription,
  visitStatusText,
} from './visitRules';
import styles from './works.module.css';

export function statusTone(row: VisitRow, today: string): BadgeTone {
  const category = visitCategory(row, today);
  if (category === 'done') return 'success';
  if (category === 'overdue') return 'danger';
  return row.date === today ? 'accent' : 'neutral';
}

export function LiftProgress({ row, labelled = false }: { row: VisitRow; labelled?: boolean }) {
  return (
    <div className={styles.progress}>
      <div className={styles.segments} aria-hidden>
        {row.lifts.map((lift) => (
          <span key={lift.assetId} className={cx(styles.segment, lift.done && styles.segmentDone)} />
        ))}
      </div>
      <span className={styles.muted}>
        {row.doneLifts} из {row.lifts.length}
      </span>
      {labelled && (
        <ul className={styles.progressLabels}>
          {row.lifts.map((lift) => (
            <li key={lift.assetId}>
              {lastLabelPart(lift.label)}: {lift.done ? 'Выполнено' : 'По плану'}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

/** "Лифт 2" of "Подъезд 1, Лифт 2 · №123". */
export function lastLabelPart(label: string): string {
  const place = label.split(' · ')[0];
  return place.split(',').pop()?.trim() || label;
}

export function VisitCard({
  row,
  today,
  active,
  onOpen,
}: {
  row: VisitRow;
  today: string;
  active: boolean;
  onOpen(): void;
}) {
  const status = visitStatusText(row, today);
  return (
    <li className={cx(styles.card, active && styles.cardActive)}>
      <button
        type="button"
        className={styles.cardMain}
        onClick={onOpen}
        aria-label={`${compactWeekdayDay(row.date)} ${row.title}`}
        aria-current={active ? 'true' : undefined}
      >
        <span className={styles.chips}>
          <span className={styles.cardDate}>{compactWeekdayDay(row.date)}</span>
          <Badge tone={statusTone(row, today)}>{status}</Badge>
          {row.state !== 'done' && relativeDay(row.date, today) !== status && (
            <span className={styles.muted}>{relativeDay(row.date, today)}</span>
          )}
        </span>
        <span className={styles.cardTitle}>{row.title}</span>
        <span className={styles.muted}>{placeLine(row)}</span>
        {typeLine(row) && <span className={styles.muted}>{typeLine(row)}</span>}
        <span>{visitDescription(row)}</span>
        <LiftProgress row={row} />
        <span className={styles.facts}>
          <span>
            План: <b>{row.shifted ? 'Перенесен' : 'По регламенту'}</b>
          </span>
          <span>
            Механик: <b>{row.visit.mechanicName?.trim() || 'Не назначен'}</b>
          </span>
        </span>
      </button>
    </li>
  );
}
