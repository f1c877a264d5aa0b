// Who is on duty when: shifts by day, hourly coverage and its gaps, the cells of the month grid, the
// rows of a day and the month's totals.
import { countLabel } from '../../../core/ui/plural';
import { addDays, dayOf, dayMonth, dayStart, monthNominative, monthOf } from '../../../core/dates';
import { dayWords, lengthMs, shiftWords, wholeHours, type ShiftRecord } from './shiftRecords';

/** Shifts by the local day of their start, each day's sorted by start. */
export function shiftsByDay(shifts: readonly ShiftRecord[]): Map<string, ShiftRecord[]> {
  const days = new Map<string, ShiftRecord[]>();
  for (const shift of shifts) {
    const day = dayOf(new Date(shift.startTime));
    const list = days.get(day) ?? [];
    list.push(shift);
    days.set(day, list);
  }
  for (const list of days.values()) list.sort((a, b) => Date.parse(a.startTime) - Date.parse(b.startTime));
  return days;
}

const overlaps = (shift: ShiftRecord, from: number, to: number) =>
  Date.parse(shift.startTime) < to && Date.parse(shift.endTime) > from;

/** The shifts begun the day before that run past midnight into this day. */
export function carriedInto(day: string, byDay: ReadonlyMap<string, readonly ShiftRecord[]>): ShiftRecord[] {
  const midnight = dayStart(day).getTime();
  return (byDay.get(addDays(day, -1)) ?? []).filter((s) => Date.parse(s.endTime) > midnight);
}

/** For each hour 0–23 of the day, the shifts of the day and of the day before that overlap it. */
export function hourlyCoverage(day: string, byDay: ReadonlyMap<string, readonly ShiftRecord[]>): number[] {
  const shifts = [...(byDay.get(addDays(day, -1)) ?? []), ...(byDay.get(day) ?? [])];
  return Array.from({ length: 24 }, (_, h) => {
    const from = dayStart(day, h).getTime();
    const to = dayStart(day, h + 1).getTime();
    return shifts.filter((s) => overlaps(s, from, to)).length;
  });
}

/** The first run of uncovered hours, [from, to) in hours; null when every hour is covered. */
export function firstGap(coverage: readonly number[]): { from: number; to: number } | null {
  const from = coverage.indexOf(0);
  if (from < 0) return null;
  let to = from;
  while (to < coverage.length && coverage[to] === 0) to += 1;
  return { from, to };
}

const hh = (hour: number) => `${String(hour).padStart(2, '0')}:00`;

export function gapText(coverage: readonly number[]): string {
  const gap = firstGap(coverage);
  if (!gap) return 'сутки закрыты';
  if (gap.from === 0) return `никого до ${hh(gap.to)}`;
  if (gap.to === 24) return `никого после ${hh(gap.from)}`;
  return `окно с ${hh(gap.from)} до ${hh(gap.to)}`;
}

/** A shift's place within its day, as shares of the 24 hours: where it starts and how much it covers. */
export function barOf(shift: ShiftRecord, day: string): { left: number; width: number } {
  const from = dayStart(day).getTime();
  const to = dayStart(addDays(day, 1)).getTime();
  const length = to - from;
  const start = Math.max(from, Date.parse(shift.startTime));
  const end = Math.min(to, Date.parse(shift.endTime));
  return { left: (start - from) / length, width: Math.max(0, end - start) / length };
}

export interface DayCell {
  day: string;
  inMonth: boolean;
  count: number;
  bars: { shift: ShiftRecord; left: number; width: number }[];
  more: number;
  gap: { from: number; to: number } | null;
  label: string;
}

export const maxBars = 3;

export function dayCell(
  day: string,
  month: string,
  byDay: ReadonlyMap<string, readonly ShiftRecord[]>,
): DayCell {
  const shifts = byDay.get(day) ?? [];
  return {
    day,
    inMonth: monthOf(day) === month,
    count: shifts.length,
    bars: shifts.slice(0, maxBars).map((shift) => ({ shift, ...barOf(shift, day) })),
    more: Math.max(0, shifts.length - maxBars),
    gap: firstGap(hourlyCoverage(day, byDay)),
    label: `${dayMonth(day)}, смен: ${shifts.length}`,
  };
}

/** The band over the day is left out when it would say nothing: every hour the same and covered. */
export function bandShown(coverage: readonly number[]): boolean {
  return !(coverage[0] > 0 && coverage.every((n) => n === coverage[0]));
}

/** "Март · 42 смены · 504 ч · 3 дня с окном": the shifts begun in the month and its days with a gap. */
export function monthLine(
  month: string,
  byDay: ReadonlyMap<string, readonly ShiftRecord[]>,
  days: readonly string[],
): string {
  let count = 0;
  let ms = 0;
  let gapDays = 0;
  for (const day of days) {
    if (monthOf(day) !== month) continue;
    const shifts = byDay.get(day) ?? [];
    count += shifts.length;
    for (const shift of shifts) ms += lengthMs(shift);
    if (firstGap(hourlyCoverage(day, byDay))) gapDays += 1;
  }
  return [
    monthNominative[Number(month.slice(5, 7)) - 1],
    countLabel(count, shiftWords),
    `${wholeHours(ms)} ч`,
    `${countLabel(gapDays, dayWords)} с окном`,
  ].join(' · ');
}

/** "с 5 марта": the day a carried-over shift began. */
export const carriedLabel = (shift: ShiftRecord) => `с ${dayMonth(dayOf(new Date(shift.startTime)))}`;

/** The Service API's range of a shown month: from the day before the grid's Monday to 43 days after it. */
export function loadRange(gridFirst: string): { start: string; end: string } {
  return {
    start: dayStart(addDays(gridFirst, -1)).toISOString(),
    end: dayStart(addDays(gridFirst, 43)).toISOString(),
  };
}
