// The editor's dates: a month of days to click, the two ways of picking, and quick ranges.
import { useState } from 'react';
import { Button, IconButton, IconChevronRight, Tabs, cx } from '../../../core/ui';
import { addMonths, dayMonth, monthOf, monthTitle, weekdayShort } from '../../../core/dates';
import { monthGrid } from './calendarDates';
import { clickDay, quickRange, type Picked, type PickerMode, type QuickRange } from './datePicker';
import styles from './calendar.module.css';

export interface DatePickerProps {
  picked: Picked;
  /** One date only (editing a shift). */
  single: boolean;
  today: string;
  onChange(picked: Picked): void;
  onDone(): void;
}

const quickRanges: { range: QuickRange; label: string }[] = [
  { range: 'today', label: 'Сегодня' },
  { range: 'tomorrow', label: 'Завтра' },
  { range: 'week', label: '7 дней' },
  { range: 'monthEnd', label: 'До конца месяца' },
];

export function DatePicker({ picked, single, today, onChange, onDone }: DatePickerProps) {
  const [mode, setMode] = useState<PickerMode>('range');
  const [month, setMonth] = useState(() => monthOf(picked.dates[0] ?? today));
  const { days } = monthGrid(month);
  const chosen = new Set(picked.dates);
  const click = (day: string) =>
    onChange(single ? { dates: [day], anchor: null } : clickDay(picked, day, mode));
  return (
    <div className={styles.picker} role="group" aria-label="Выбор дат">
      {!single && (
        <Tabs
          label="Как выбирать"
          variant="segmented"
          value={mode}
          onValueChange={(value) => {
            setMode(value === 'multi' ? 'multi' : 'range');
            onChange({ dates: picked.dates, anchor: null });
          }}
          items={[
            { value: 'range', label: 'Период' },
            { value: 'multi', label: 'Несколько' },
          ]}
        />
      )}
      <div className={styles.pickerHead}>
        <IconButton
          label="Предыдущий месяц"
          size="s"
          icon={<IconChevronRight size={16} className={styles.flip} />}
          onClick={() => setMonth(addMonths(month, -1))}
        />
        <span className={styles.pickerMonth}>{monthTitle(month)}</span>
        <IconButton
          label="Следующий месяц"
          size="s"
          icon={<IconChevronRight size={16} />}
          onClick={() => setMonth(addMonths(month, 1))}
        />
      </div>
      <div className={styles.pickerDays}>
        {weekdayShort.map((day) => (
          <span key={day} className={styles.pickerWeekday} aria-hidden>
            {day}
          </span>
        ))}
        {days.map((day) => (
          <button
            key={day}
            type="button"
            className={cx(
              styles.pickerDay,
              monthOf(day) !== month && styles.outside,
              day === today && styles.today,
              day === picked.anchor && styles.anchor,
            )}
            aria-pressed={chosen.has(day)}
            aria-label={dayMonth(day)}
            onClick={() => click(day)}
          >
            {Number(day.slice(8, 10))}
          </button>
        ))}
      </div>
      <div className={styles.actions}>
        {!single &&
          quickRanges.map(({ range, label }) => (
            <Button
              key={range}
              size="s"
              variant="secondary"
              onClick={() => {
                const dates = quickRange(range, picked.dates, today);
                onChange({ dates, anchor: null });
                setMonth(monthOf(dates[0]));
              }}
            >
              {label}
            </Button>
          ))}
        <Button size="s" variant="ghost" onClick={() => onChange({ dates: [], anchor: null })}>
          Сбросить
        </Button>
        <Button size="s" onClick={onDone}>
          Готово
        </Button>
      </div>
    </div>
  );
}
