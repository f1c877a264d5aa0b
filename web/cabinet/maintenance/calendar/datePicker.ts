// The editor's choice of dates: a period picked by two clicks or single days, quick ranges, and the
// summary line. Dates are "YYYY-MM-DD" and kept sorted without repeats.
import { countLabel } from '../../../core/ui/plural';
import {
  addDays,
  dayMonth,
  daysBetween,
  lastDayOf,
  monthGenitive,
  monthOf,
  shortWeekdayDay,
} from '../../../core/dates';
import { dayWords } from './shiftRecords';

export type PickerMode = 'range' | 'multi';

export interface Picked {
  dates: string[];
  /** The first click of a period whose end is not picked yet. */
  anchor: string | null;
}

export const nothingPicked: Picked = { dates: [], anchor: null };

const sorted = (dates: Iterable<string>) => [...new Set(dates)].sort();

function span(a: string, b: string): string[] {
  const [from, to] = a <= b ? [a, b] : [b, a];
  return Array.from({ length: daysBetween(from, to) + 1 }, (_, i) => addDays(from, i));
}

/** The run of consecutive chosen days that holds `day`. */
export function runOf(dates: readonly string[], day: string): string[] {
  const chosen = new Set(dates);
  if (!chosen.has(day)) return [];
  let from = day;
  while (chosen.has(addDays(from, -1))) from = addDays(from, -1);
  let to = day;
  while (chosen.has(addDays(to, 1))) to = addDays(to, 1);
  return span(from, to);
}

/**
 * A click on a day. A period: the first click starts it, the second ends it; a chosen day takes its
 * whole run of consecutive days away. Single days: the click toggles the day.
 */
export function clickDay(picked: Picked, day: string, mode: PickerMode): Picked {
  const chosen = picked.dates.includes(day);
  if (mode === 'multi')
    return {
      dates: chosen ? picked.dates.filter((d) => d !== day) : sorted([...picked.dates, day]),
      anchor: null,
    };
  if (picked.anchor && day !== picked.anchor && !chosen)
    return { dates: sorted([...picked.dates, ...span(picked.anchor, day)]), anchor: null };
  if (chosen) {
    const run = new Set(runOf(picked.dates, day));
    return { dates: picked.dates.filter((d) => !run.has(d)), anchor: null };
  }
  return { dates: sorted([...picked.dates, day]), anchor: day };
}

export type QuickRange = 'today' | 'tomorrow' | 'week' | 'monthEnd';

/** A quick range in place of the choice; the longer two run from the first chosen date unless it is past. */
export function quickRange(range: QuickRange, dates: readonly string[], today: string): string[] {
  const base = dates[0] && dates[0] >= today ? dates[0] : today;
  switch (range) {
    case 'today':
      return [today];
    case 'tomorrow':
      return [addDays(today, 1)];
    case 'week':
      return span(base, addDays(base, 6));
    case 'monthEnd':
      return span(base, lastDayOf(monthOf(base)));
  }
}

const isRun = (dates: readonly string[]) =>
  dates.every((d, i) => i === 0 || daysBetween(dates[i - 1], d) === 1);

/** "5–11 марта", or "30 марта – 2 апреля" across months. */
function rangeText(from: string, to: string): string {
  if (monthOf(from) === monthOf(to)) return `${Number(from.slice(8, 10))}–${dayMonth(to)}`;
  return `${dayMonth(from)} – ${dayMonth(to)}`;
}

/** The choice in one line. */
export function pickedSummary(dates: readonly string[]): string {
  if (dates.length === 0) return 'Даты не выбраны';
  if (dates.length === 1) return shortWeekdayDay(dates[0]);
  const first = dates[0];
  const last = dates[dates.length - 1];
  if (isRun(dates)) return `${rangeText(first, last)} · ${countLabel(dates.length, dayWords)}`;
  if (dates.length <= 4 && monthOf(first) === monthOf(last))
    return `${dates.map((d) => Number(d.slice(8, 10))).join(', ')} ${monthGenitive[Number(first.slice(5, 7)) - 1]}`;
  return `${countLabel(dates.length, dayWords)} · ${rangeText(first, last)}`;
}
