// Today's shifts and the maintenance plan.
import { calendarArea } from '../../maintenance/calendar';
import type { PlanRow, ShiftRow } from './dayModel';
import styles from './home.module.css';

export function Shifts({ rows, today }: { rows: ShiftRow[]; today: string }) {
  return (
    <>
      <ul className={styles.rows}>
        {rows.slice(0, 6).map((row) => (
          <li key={row.id}>
            <a className={styles.row} href={calendarArea.routes.shift(row.id, today)} data-shift={row.name}>
              <span className={row.running ? styles.dotOn : styles.dotOff} aria-hidden />
              <span className={styles.rowMain}>
                <strong>{row.name}</strong>
                <span>{row.status}</span>
              </span>
              <span className={styles.rowSide}>
                <span>{row.hours}</span>
                {row.trips && <span>{row.trips}</span>}
              </span>
            </a>
          </li>
        ))}
      </ul>
      {rows.length > 6 && (
        <a className={styles.more} href={calendarArea.routes.calendar()}>
          Еще {rows.length - 6}
        </a>
      )}
    </>
  );
}

export function Plan({ rows }: { rows: PlanRow[] }) {
  return (
    <>
      <ul className={styles.rows}>
        {rows.slice(0, 2).map((row) => (
          <li key={row.id}>
            <a className={styles.row} href="/cabinet/work/">
              <span className={styles.rowMain}>
                <strong>{row.object}</strong>
                <span>{row.detail}</span>
              </span>
              <span className={styles.rowSide}>
                <span>{row.date}</span>
                {row.overdue && <span className={styles.noteStrong}>Просрочено</span>}
              </span>
            </a>
          </li>
        ))}
      </ul>
      <a className={styles.more} href="/cabinet/work/">
        Все работы
      </a>
    </>
  );
}
