// "Обмен сменами": two shifts of the next 60 days exchange their employees.
import { useRef, useState } from 'react';
import { ApiError, newRequestKey } from '../../../core/api';
import {
  Button,
  cx,
  Dialog,
  EmptyState,
  IconSearch,
  InlineError,
  TextField,
  useDialogAction,
} from '../../../core/ui';
import { errorText, useLoad } from '../shared/useLoad';
import { addDays, clockTime, dayOf, dayStart, longWeekdayDay, shortWeekdayDay } from '../../../core/dates';
import { shiftsByDay } from './coverage';
import { decimalHours, lengthMs, nameOf, type ShiftRecord } from './shiftRecords';
import { shiftsApi } from './shiftsApi';
import styles from './calendar.module.css';

export const swapDays = 60;

export interface ShiftSwapDialogProps {
  /** The shift the dialog starts with (chosen as the first). */
  first: ShiftRecord | null;
  today: string;
  onClose(): void;
  onSwapped(): void;
}

const times = (shift: ShiftRecord) =>
  `${clockTime(new Date(shift.startTime))} — ${clockTime(new Date(shift.endTime))}`;
const dayOfShift = (shift: ShiftRecord) => dayOf(new Date(shift.startTime));

/** The key of a chosen pair, the same whichever was chosen first. */
export const pairOf = (a: string, b: string) => [a, b].sort().join(':');

export function ShiftSwapDialog({ first, today, onClose, onSwapped }: ShiftSwapDialogProps) {
  const list = useLoad(
    `swap:${today}`,
    async (signal) => {
      const loaded = await shiftsApi.list(
        { start: dayStart(today).toISOString(), end: dayStart(addDays(today, swapDays)).toISOString() },
        signal,
      );
      const all = first && !loaded.some((s) => s.id === first.id) ? [first, ...loaded] : loaded;
      return [...all].sort((a, b) => Date.parse(a.startTime) - Date.parse(b.startTime));
    },
    'Не удалось загрузить смены. Повторите загрузку.',
  );
  const [chosen, setChosen] = useState<string[]>(() => (first ? [first.id] : []));
  const [search, setSearch] = useState('');
  const {
    saving: busy,
    error: problem,
    setError: setProblem,
    run,
  } = useDialogAction((failure) =>
    failure instanceof ApiError && failure.code === 'forbidden'
      ? 'Менять чужие смены может только тот, кто управляет графиком'
      : errorText(failure, 'Не удалось обменять смены'),
  );
  // A fresh key for each pair chosen while the dialog is open: swapping the same pair back later is
  // a new swap, not a repeat of this one.
  const pairKeys = useRef(new Map<string, string>()).current;

  const shifts = list.data ?? [];
  const byId = new Map(shifts.map((s) => [s.id, s]));
  const chosenShifts = chosen.map((id) => byId.get(id)).filter((s): s is ShiftRecord => Boolean(s));
  const needle = search.trim().toLocaleLowerCase('ru-RU');
  const shown = shifts.filter(
    (s) =>
      chosen.includes(s.id) || !needle || (s.employeeName ?? '').toLocaleLowerCase('ru-RU').includes(needle),
  );
  const days = [...shiftsByDay(shown)].sort(([a], [b]) => (a < b ? -1 : 1));

  const toggle = (id: string) => {
    setProblem(null);
    setChosen((ids) =>
      ids.includes(id) ? ids.filter((x) => x !== id) : ids.length < 2 ? [...ids, id] : ids,
    );
  };

  const exchange = async () => {
    const [a, b] = chosenShifts;
    if (!a || !b) return;
    const pair = pairOf(a.id, b.id);
    let key = pairKeys.get(pair);
    if (!key) pairKeys.set(pair, (key = newRequestKey()));
    if (!(await run(() => shiftsApi.swap(a.id, b.id, key)))) return;
    onSwapped();
    onClose();
  };

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && !busy && onClose()}
      title="Обмен сменами"
      size="l"
      footer={
        <>
          <Button variant="secondary" disabled={busy} onClick={onClose}>
            Отмена
          </Button>
          <Button
            loading={busy}
            loadingLabel="Обмен…"
            disabled={chosenShifts.length < 2}
            onClick={() => void exchange()}
          >
            Обменять
          </Button>
        </>
      }
    >
      <div className={styles.swap}>
        <div className={styles.slots}>
          {[0, 1].map((i) => {
            const shift = chosenShifts[i];
            return (
              <div key={i} className={styles.slot} role="group" aria-label={`Смена ${i + 1}`}>
                <span className={cx(styles.muted, styles.small)}>Смена {i + 1}</span>
                {shift ? (
                  <>
                    <strong>{nameOf(shift, 'Без имени')}</strong>
                    <span className={styles.small}>
                      {shortWeekdayDay(dayOfShift(shift))}, {times(shift)}
                    </span>
                  </>
                ) : (
                  <span className={styles.muted}>Выберите в списке</span>
                )}
              </div>
            );
          })}
        </div>
        {chosenShifts.length === 2 && (
          <div className={styles.after} role="group" aria-label="После обмена">
            <span className={styles.label}>После обмена</span>
            {[
              [chosenShifts[0], chosenShifts[1]],
              [chosenShifts[1], chosenShifts[0]],
            ].map(([who, what]) => (
              <span key={who.id} className={styles.small}>
                {nameOf(who, 'Без имени')}: {shortWeekdayDay(dayOfShift(what))}, {times(what)}
              </span>
            ))}
            <span className={cx(styles.muted, styles.small)}>
              Смены поменяются сразу. Сотрудники увидят новый график в приложении.
            </span>
          </div>
        )}
        <TextField
          label="Найти сотрудника"
          labelHidden
          type="search"
          placeholder="Найти сотрудника"
          value={search}
          onChange={(event) => setSearch(event.target.value)}
          leftSlot={<IconSearch size={18} />}
        />
        {list.error && !list.data ? (
          <div className={styles.field}>
            <InlineError message={list.error} />
            <Button size="s" variant="secondary" onClick={list.reload}>
              Повторить загрузку смен
            </Button>
          </div>
        ) : !list.data ? (
          <p className={styles.muted} aria-busy="true">
            Загрузка смен…
          </p>
        ) : days.length === 0 ? (
          needle ? (
            <EmptyState title="Смены не найдены" text="Измените запрос" />
          ) : (
            <EmptyState title="Смен нет" text={`На ближайшие ${swapDays} дней смен не найдено`} />
          )
        ) : (
          <div className={styles.swapList}>
            {days.map(([day, dayShifts]) => (
              <section key={day} aria-label={longWeekdayDay(day)}>
                <h4 className={styles.swapDay}>{longWeekdayDay(day)}</h4>
                <ul className={styles.rows}>
                  {dayShifts.map((shift) => {
                    const position = chosen.indexOf(shift.id);
                    return (
                      <li key={shift.id}>
                        <button
                          type="button"
                          className={cx(styles.swapItem, position >= 0 && styles.swapChosen)}
                          aria-pressed={position >= 0}
                          disabled={position < 0 && chosen.length >= 2}
                          onClick={() => toggle(shift.id)}
                        >
                          <span className={styles.rowName}>{nameOf(shift, 'Без имени')}</span>
                          <span className={cx(styles.muted, styles.small)}>
                            {times(shift)} · {decimalHours(lengthMs(shift) / 3_600_000)} ч
                          </span>
                          {position >= 0 && <span className={styles.small}>Смена {position + 1}</span>}
                        </button>
                      </li>
                    );
                  })}
                </ul>
              </section>
            ))}
          </div>
        )}
        {problem && <InlineError message={problem} />}
      </div>
    </Dialog>
  );
}
