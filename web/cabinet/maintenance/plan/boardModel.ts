// The month board's grid, metrics, selection and list, derived from the month's visits.
import type { WorkCalendarDay } from '../shared/maintenanceApi';
import type { Visit } from '../shared/planRecords';
import type { VisitRow } from '../shared/visitRow';
import { monthDays, weekdayOf } from '../../../core/dates';

export const noMechanic = '';

const offKinds = new Set(['holiday', 'day_off']);

/** Working days of the month (chosen weekday, not a holiday or day off) and any day with visits. */
export function shownDays(
  period: string,
  workdays: readonly number[] | null | undefined,
  calendar: readonly WorkCalendarDay[],
  visits: readonly Pick<Visit, 'date'>[],
): string[] {
  const chosen = workdays && workdays.length > 0 ? workdays : [1, 2, 3, 4, 5];
  const off = new Set(calendar.filter((d) => offKinds.has(d.kind)).map((d) => d.date));
  const withVisits = new Set(visits.map((v) => v.date));
  return monthDays(period).filter(
    (day) => withVisits.has(day) || (chosen.includes(weekdayOf(day)) && !off.has(day)),
  );
}

export interface MechanicRow {
  id: string;
  name: string;
  lifts: number;
}

const liftCount = (row: Pick<VisitRow, 'lifts'>) => row.lifts.length;

/** Mechanics with visits and those of the dry run without any, by lift count then name; "Без механика" last. */
export function mechanicRows(
  rows: readonly VisitRow[],
  dryRun: readonly { mechanicId: string | number; name: string; lifts: number }[],
): MechanicRow[] {
  const byId = new Map<string, MechanicRow>();
  let unassigned = 0;
  let hasUnassigned = false;
  for (const row of rows) {
    if (row.mechanicId === noMechanic) {
      hasUnassigned = true;
      unassigned += liftCount(row);
      continue;
    }
    const known = byId.get(row.mechanicId);
    if (known) known.lifts += liftCount(row);
    else
      byId.set(row.mechanicId, {
        id: row.mechanicId,
        name: row.visit.mechanicName?.trim() || 'Механик',
        lifts: liftCount(row),
      });
  }
  for (const mechanic of dryRun) {
    const id = String(mechanic.mechanicId);
    if (id && !byId.has(id)) byId.set(id, { id, name: mechanic.name, lifts: mechanic.lifts });
  }
  const collator = new Intl.Collator('ru-RU');
  const sorted = [...byId.values()].sort((a, b) => b.lifts - a.lifts || collator.compare(a.name, b.name));
  if (hasUnassigned) sorted.push({ id: noMechanic, name: 'Без механика', lifts: unassigned });
  return sorted;
}

/** Lifts per mechanic and day: key mechanicId + "|" + date. */
export function cellCounts(rows: readonly VisitRow[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const row of rows) {
    const key = `${row.mechanicId}|${row.date}`;
    counts.set(key, (counts.get(key) ?? 0) + liftCount(row));
  }
  return counts;
}

export type CellTone = 'empty' | 'flagged' | 'over' | 'low' | 'middle';

export function cellTone(lifts: number, norm: number, unassigned: boolean): CellTone {
  if (lifts === 0) return 'empty';
  if (unassigned) return 'flagged';
  if (lifts > norm) return 'over';
  if (lifts <= Math.ceil(norm / 2)) return 'low';
  return 'middle';
}

export function cellText(lifts: number, tone: CellTone): string {
  if (tone === 'empty') return '·';
  return tone === 'over' ? `${lifts} !` : String(lifts);
}

export interface BoardMetrics {
  lifts: number;
  mechanics: number;
  done: number;
  overdue: number;
  upcoming: number;
  unassignedLifts: number;
  overDays: number;
}

export function boardMetrics(rows: readonly VisitRow[], today: string, norm: number): BoardMetrics {
  let lifts = 0;
  let done = 0;
  let overdue = 0;
  let unassignedLifts = 0;
  const mechanics = new Set<string>();
  for (const row of rows) {
    lifts += liftCount(row);
    done += row.doneLifts;
    if (row.date < today) overdue += liftCount(row) - row.doneLifts;
    if (row.mechanicId === noMechanic) unassignedLifts += liftCount(row);
    else mechanics.add(row.mechanicId);
  }
  let overDays = 0;
  for (const [key, count] of cellCounts(rows)) if (!key.startsWith('|') && count > norm) overDays += 1;
  return {
    lifts,
    mechanics: mechanics.size,
    done,
    overdue,
    upcoming: lifts - done - overdue,
    unassignedLifts,
    overDays,
  };
}

/** Today when shown, else the first shown day with visits, else the first shown day. */
export function initialDay(
  days: readonly string[],
  today: string,
  rows: readonly Pick<VisitRow, 'date'>[],
): string | null {
  if (days.includes(today)) return today;
  const withVisits = new Set(rows.map((r) => r.date));
  return days.find((day) => withVisits.has(day)) ?? days[0] ?? null;
}

export type ListState = 'all' | 'overdue' | 'done';

export interface ListQuery {
  mode: 'day' | 'month';
  day: string | null;
  /** null: all mechanics of the day. */
  mechanicId: string | null;
  state: ListState;
  search: string;
  today: string;
}

export function isOverdue(row: Pick<VisitRow, 'state' | 'date'>, today: string): boolean {
  return row.state !== 'done' && row.date < today;
}

export function listRows(rows: readonly VisitRow[], query: ListQuery): VisitRow[] {
  if (query.mode === 'day' && !query.day) return [];
  const needle = query.search.trim().toLocaleLowerCase('ru-RU');
  const collator = new Intl.Collator('ru-RU');
  return rows
    .filter((row) => {
      if (query.mode === 'day') {
        if (row.date !== query.day) return false;
        if (query.mechanicId !== null && row.mechanicId !== query.mechanicId) return false;
      }
      if (query.state === 'overdue' && !isOverdue(row, query.today)) return false;
      if (query.state === 'done' && row.state !== 'done') return false;
      if (!needle) return true;
      const text = [row.title, row.address, ...row.lifts.map((l) => l.label)]
        .join(' ')
        .toLocaleLowerCase('ru-RU');
      return text.includes(needle);
    })
    .sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : collator.compare(a.title, b.title)));
}

/** "День 2 из 3" positions: visits of one object and mechanic across the month's days. */
export function dayPositions(rows: readonly VisitRow[]): Map<string, { index: number; count: number }> {
  const groups = new Map<string, string[]>();
  for (const row of rows) {
    const key = `${row.objectId}|${row.mechanicId}`;
    const days = groups.get(key) ?? [];
    if (!days.includes(row.date)) days.push(row.date);
    groups.set(key, days);
  }
  const positions = new Map<string, { index: number; count: number }>();
  for (const row of rows) {
    const days = [...(groups.get(`${row.objectId}|${row.mechanicId}`) ?? [])].sort();
    positions.set(row.key, { index: days.indexOf(row.date) + 1, count: days.length });
  }
  return positions;
}
