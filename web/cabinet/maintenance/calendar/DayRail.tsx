// The chosen day: its coverage band over 24 hours and its shifts, then those carried over from the day before.
import { Button, cx } from '../../../core/ui';
import { countLabel } from '../../../core/ui/plural';
import { clockTime, dayMonth, weekdayLong, weekdayOf } from '../../../core/dates';
import { bandShown, carriedLabel, gapText } from './coverage';
import {
  colorOf,
  lengthMs,
  nameOf,
  shiftWords,
  typeLabel,
  wholeHours,
  type ShiftRecord,
} from './shiftRecords';
import styles from './calendar.module.css';

export interface DayRailProps {
  day: string;
  today: string;
  shifts: readonly ShiftRecord[];
  carried: readonly ShiftRecord[];
  coverage: readonly number[];
  manager: boolean;
  canEdit(shift: ShiftRecord): boolean;
  onOpen(shift: ShiftRecord): void;
  onEdit(shift: ShiftRecord): void;
  onAdd(): void;
  onSwap(): void;
}

const times = (shift: ShiftRecord) =>
  `${clockTime(new Date(shift.startTime))} — ${clockTime(new Date(shift.endTime))}`;

export function DayRail(props: DayRailProps) {
  const { day, today, shifts, carried, coverage, manager } = props;
  const rows = [
    ...shifts.map((shift) => ({ shift, detail: typeLabel(shift.type) })),
    ...carried.map((shift) => ({ shift, detail: carriedLabel(shift) })),
  ];
  return (
    <aside className={styles.rail} aria-label="День">
      <header className={styles.railHead}>
        <div>
          <h3 className={styles.railTitle}>{dayMonth(day)}</h3>
          <p className={styles.muted}>
            {weekdayLong[weekdayOf(day) - 1]}
            {day === today && <span className={styles.todayChip}> · Сегодня</span>}
          </p>
        </div>
        <p className={styles.railSummary} data-testid="day-summary">
          {countLabel(shifts.length, shiftWords)} · {gapText(coverage)}
        </p>
      </header>
      {bandShown(coverage) && (
        <div className={styles.band} data-testid="coverage-band" aria-hidden>
          <div className={styles.bandHours}>
            {coverage.map((count, hour) => (
              <span key={hour} className={styles.bandHour} data-count={Math.min(count, 3)} />
            ))}
          </div>
          <div className={styles.bandMarks}>
            {['00', '06', '12', '18', '24'].map((mark) => (
              <span key={mark}>{mark}</span>
            ))}
          </div>
        </div>
      )}
      {rows.length > 0 && (
        <ul className={styles.rows} aria-label="Смены дня">
          {rows.map(({ shift, detail }) => (
            <li key={`${shift.id}|${detail}`} className={styles.row}>
              <button type="button" className={styles.rowOpen} onClick={() => props.onOpen(shift)}>
                <span className={styles.dot} style={{ background: colorOf(shift.colorIndex) }} aria-hidden />
                <span className={styles.rowText}>
                  <span className={styles.rowName}>{nameOf(shift)}</span>
                  <span className={cx(styles.muted, styles.small)}>
                    {times(shift)} · {detail}
                  </span>
                </span>
                <span className={styles.hours}>{wholeHours(lengthMs(shift))} ч</span>
              </button>
              {props.canEdit(shift) && (
                <Button
                  variant="ghost"
                  size="s"
                  aria-label={`Изменить смену: ${nameOf(shift)}`}
                  onClick={() => props.onEdit(shift)}
                >
                  Изменить
                </Button>
              )}
            </li>
          ))}
        </ul>
      )}
      <div className={styles.actions}>
        <Button size="s" onClick={props.onAdd}>
          Добавить смену
        </Button>
        {manager && (
          <Button size="s" variant="secondary" onClick={props.onSwap}>
            Обмен
          </Button>
        )}
      </div>
    </aside>
  );
}
