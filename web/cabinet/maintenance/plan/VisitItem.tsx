// One visit of the board's list: its day, house, mechanic and state; opened, its lifts and actions.
import { Button, cx } from '../../../core/ui';
import { countLabel } from '../../../core/ui/plural';
import { cabinetRoutes } from '../../routes';
import type { VisitRow } from '../shared/visitRow';
import { liftWords } from '../shared/words';
import { isOverdue, noMechanic } from './boardModel';
import { compactWeekdayDay } from '../../../core/dates';
import styles from './plan.module.css';

const liftStatus = (done: boolean, works: readonly { done: boolean }[]) =>
  done ? 'Выполнено' : works.some((w) => w.done) ? 'Частично выполнено' : 'Запланировано';

export function VisitItem({
  row,
  today,
  position,
  open,
  canAssign,
  onToggle,
  onMove,
  onHand,
}: {
  row: VisitRow;
  today: string;
  position: { index: number; count: number } | undefined;
  open: boolean;
  canAssign: boolean;
  onToggle(): void;
  onMove(): void;
  onHand(): void;
}) {
  const status =
    row.state === 'done'
      ? 'Выполнено'
      : isOverdue(row, today)
        ? 'Срок выезда прошел'
        : row.state === 'part'
          ? 'Частично выполнено'
          : 'Запланировано';
  const under = row.shifted
    ? 'Перенесено'
    : position && position.count > 1
      ? `День ${position.index} из ${position.count}`
      : '';
  return (
    <li className={styles.visit} aria-label={`${compactWeekdayDay(row.date)} ${row.title}`}>
      <button type="button" className={styles.visitHead} aria-expanded={open} onClick={onToggle}>
        <span>
          <span className={styles.rowTitle}>{compactWeekdayDay(row.date)}</span>
          {under && <span className={cx(styles.muted, styles.small)}> {under}</span>}
        </span>
        <span className={styles.rowMain}>
          <span className={styles.rowTitle}>{row.title}</span>
          <span className={cx(styles.muted, styles.small)}>{row.address}</span>
          <span className={cx(styles.muted, styles.small)}>
            {row.mechanicId === noMechanic ? 'Без механика' : row.visit.mechanicName || 'Механик'} ·{' '}
            {countLabel(row.lifts.length, liftWords)} · Выполнено {row.doneLifts}
          </span>
        </span>
        <span>{status}</span>
      </button>
      {open && (
        <div className={styles.visitBody}>
          <h4 className={styles.sectionTitle}>Оборудование и работы</h4>
          <ul className={styles.list}>
            {row.lifts.map((lift) => (
              <li key={lift.assetId} className={styles.row}>
                <a href={cabinetRoutes.objectLift(row.objectId, lift.assetId)}>{lift.label}</a>
                <span className={styles.muted}>{lift.worksLabel}</span>
                <span>{liftStatus(lift.done, lift.works)}</span>
              </li>
            ))}
          </ul>
          {row.state !== 'done' && (
            <div className={styles.actions}>
              <span className={styles.muted}>
                Действие относится к этому выезду: {countLabel(row.lifts.length, liftWords)},{' '}
                {compactWeekdayDay(row.date)}.
              </span>
              <Button size="s" variant="secondary" onClick={onMove}>
                Перенести
              </Button>
              {canAssign && (
                <Button size="s" variant="secondary" onClick={onHand}>
                  Передать механику
                </Button>
              )}
            </div>
          )}
        </div>
      )}
    </li>
  );
}
