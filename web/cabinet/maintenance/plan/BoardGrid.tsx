// The month grid: mechanics × shown days, each cell the lifts of that mechanic's visits that day.
import { cx } from '../../../core/ui';
import { countLabel } from '../../../core/ui/plural';
import { liftWords } from '../shared/words';
import { cellText, cellTone, noMechanic, type MechanicRow } from './boardModel';
import { inlineWeekdayDay } from '../../../core/dates';
import styles from './plan.module.css';

export interface BoardGridProps {
  days: readonly string[];
  mechanics: readonly MechanicRow[];
  /** Lifts by mechanic id + "|" + day. */
  cells: ReadonlyMap<string, number>;
  norm: number;
  today: string;
  /** The chosen day and mechanic (null: the whole day); null when the list shows the month. */
  selected: { day: string | null; mechanicId: string | null } | null;
  onSelect(day: string, mechanicId: string | null): void;
}

export function BoardGrid({ days, mechanics, cells, norm, today, selected, onSelect }: BoardGridProps) {
  return (
    <>
      <div className={styles.gridWrap}>
        <table className={styles.grid} aria-label="Выезды по механикам и дням">
          <thead>
            <tr>
              <th scope="col">Механик</th>
              {days.map((day) => (
                <th key={day} scope="col">
                  <button
                    type="button"
                    className={cx(styles.gridButton, day === today && styles.today)}
                    aria-pressed={selected?.day === day && selected.mechanicId === null}
                    title={inlineWeekdayDay(day)}
                    onClick={() => onSelect(day, null)}
                  >
                    {Number(day.slice(8, 10))}
                  </button>
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {mechanics.map((mechanic) => (
              <tr key={mechanic.id || 'none'}>
                <th scope="row">
                  {mechanic.name} <span className={styles.muted}>{mechanic.lifts}</span>
                </th>
                {days.map((day) => {
                  const lifts = cells.get(`${mechanic.id}|${day}`) ?? 0;
                  const tone = cellTone(lifts, norm, mechanic.id === noMechanic);
                  const title =
                    `${inlineWeekdayDay(day)} · ${mechanic.name} · ${countLabel(lifts, liftWords)}` +
                    (tone === 'over' ? ' · Сверх нормы' : '');
                  return (
                    <td key={day} className={styles[tone]}>
                      <button
                        type="button"
                        className={styles.gridButton}
                        title={title}
                        aria-label={title}
                        aria-pressed={selected?.day === day && selected.mechanicId === mechanic.id}
                        onClick={() => onSelect(day, mechanic.id)}
                      >
                        {cellText(lifts, tone)}
                      </button>
                    </td>
                  );
                })}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      <p className={styles.legend}>
        <span className={styles.legendNorm}>в норме</span>
        <span className={styles.legendOver}>сверх нормы</span>
        <em>Выбор ячейки открывает состав выездов ниже</em>
      </p>
    </>
  );
}
