// Moving a visit to another day: the allowed range, the weekend and holiday rule, and the requests.
import type { WorkCalendarDay } from '../shared/maintenanceApi';
import type { ShiftBody } from '../shared/maintenanceApi';
import type { VisitRow } from '../shared/visitRow';
import { firstDayOf, lastDayOf, weekdayOf } from '../../../core/dates';

export const insideMonthText = 'Только внутри месяца';
export const notBeforeTodayText = 'Перенос только вперед — не раньше сегодня.';

/** From today (or the month's first day, when later) to the month's last day. */
export function moveRange(period: string, today: string): { min: string; max: string } {
  const first = firstDayOf(period);
  return { min: today > first ? today : first, max: lastDayOf(period) };
}

/** Why a day cannot be chosen; null when it can. */
export function moveDayProblem(day: string, period: string, today: string): string | null {
  if (!day.startsWith(`${period}-`)) return insideMonthText;
  if (day < today) return notBeforeTodayText;
  return null;
}

/**
 * A day off for a hand move: Saturday and Sunday unless the calendar makes them working days,
 * and holidays and days off. Without a calendar answer only the weekday counts.
 */
export function isNonWorkingDay(day: string, calendar: readonly WorkCalendarDay[] | null): boolean {
  const kind = calendar?.find((d) => d.date === day)?.kind;
  if (kind === 'holiday' || kind === 'day_off') return true;
  if (kind === 'workday' || kind === 'short') return false;
  return weekdayOf(day) >= 6;
}

/** One shift per plan month among the visit's open works, each with that month's lifts. */
export function shiftRequests(row: Pick<VisitRow, 'visit'>, day: string): ShiftBody[] {
  const byPeriod = new Map<string, string[]>();
  for (const work of row.visit.works) {
    if (work.done) continue;
    const lifts = byPeriod.get(work.period) ?? [];
    const id = String(work.assetId);
    if (!lifts.includes(id)) lifts.push(id);
    byPeriod.set(work.period, lifts);
  }
  return [...byPeriod].map(([period, assetIds]) => ({
    produces: 'maintenance',
    period,
    scope: { assetIds },
    shiftedTo: day,
  }));
}

/** Lifts with any open work. */
export function openLiftCount(row: Pick<VisitRow, 'lifts'>): number {
  return row.lifts.filter((lift) => !lift.done).length;
}

/** Plan months among the open works, in order. */
export function openPeriods(row: Pick<VisitRow, 'visit'>): string[] {
  return [...new Set(row.visit.works.filter((w) => !w.done).map((w) => w.period))].sort();
}

/** The move's failure in the dialog's words. */
export function moveErrorText(reason: string): string {
  const lower = reason.toLowerCase();
  if (lower.includes('inside the month')) return insideMonthText;
  if (lower.includes('not before today')) return notBeforeTodayText;
  if (lower.includes('not your visit') || lower.includes('own visit only')) return 'Только свой выезд';
  return 'Не удалось перенести выезд.';
}
