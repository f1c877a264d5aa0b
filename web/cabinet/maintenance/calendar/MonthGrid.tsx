// The month as weeks from the Monday of the 1st: bars of the day's shifts, "+n", weekend and gap marks.
import { cx } from '../../../core/ui';
import { weekdayShort } from '../../../core/dates';
import type { DayCell } from './coverage';
import { colorOf, nameOf } from './shiftRecords';
import styles from './calendar.module.css';

export interface MonthGridProps {
  cells: readonly DayCell[];
  selected: string;
  today: string;
  /** Days off by the work calendar (weekends unless worked, holidays, days off). */
  offDays: ReadonlySet<string>;
  onSelect(day: string): void;
}

export function MonthGrid({ cells, selected, today, offDays, onSelect }: MonthGridProps) {
  return (
    <div className={styles.grid} role="grid" aria-label="Дни месяца">
      <div role="row" className={styles.gridHead}>
        {weekdayShort.map((day) => (
          <span role="columnheader" key={day}>
            {day}
          </span>
        ))}
      </div>
      {Array.from({ length: cells.length / 7 }, (_, week) => (
        <div role="row" className={styles.week} key={week}>
          {cells.slice(week * 7, week * 7 + 7).map((cell) => (
            <div role="gridcell" key={cell.day}>
              <button
                type="button"
                className={cx(
                  styles.cell,
                  !cell.inMonth && styles.outside,
                  offDays.has(cell.day) && styles.weekend,
                  cell.day === today && styles.today,
                )}
                aria-label={cell.label}
                aria-pressed={cell.day === selected}
                data-day={cell.day}
                onClick={() => onSelect(cell.day)}
              >
                <span className={styles.dayNumber}>{Number(cell.day.slice(8, 10))}</span>
                <span className={styles.bars} aria-hidden>
                  {cell.bars.map(({ shift, left, width }) => (
                    <span key={shift.id} className={styles.barTrack} title={nameOf(shift)}>
                      <span
                        className={styles.bar}
                        data-testid="shift-bar"
                        style={{
                          left: `${left * 100}%`,
                          width: `${width * 100}%`,
                          background: colorOf(shift.colorIndex),
                        }}
                      />
                    </span>
                  ))}
                </span>
                {cell.more > 0 && <span className={styles.more}>+{cell.more}</span>}
                {cell.gap && cell.inMonth && (
                  <span
                    className={styles.gapMark}
                    data-testid="gap-mark"
                    aria-hidden
                    style={{
                      left: `${(cell.gap.from / 24) * 100}%`,
                      width: `${((cell.gap.to - cell.gap.from) / 24) * 100}%`,
                    }}
                  />
                )}
              </button>
            </div>
          ))}
        </div>
      ))}
    </div>
  );
}
