// Today's shifts and the nearest maintenance visits as rows of the home page.
import { countLabel } from '../../../core/ui/plural';
import type { Ticket } from '../tickets';
import { closedAt, factsOf, ticketsOfMechanic } from './ticketFacts';
import { clockText, dayMs, instant, localMidnight, shortDate } from './homeTime';

export interface ShiftRecord {
  id: string;
  userId: number | string;
  employeeName: string;
  startTime: string;
  endTime: string;
}

export interface ShiftRow {
  id: string;
  name: string;
  status: string;
  hours: string;
  trips: string;
  running: boolean;
}

function range(start: number, end: number, midnight: number): string {
  const endText = end >= midnight + dayMs ? '24:00' : clockText(end);
  return `${clockText(start)}–${endText}`;
}

/** Each shift clipped to today; a night shift begun yesterday shows from 00:00. */
export function shiftRows(
  shifts: readonly ShiftRecord[],
  tickets: readonly Ticket[],
  now: number,
): ShiftRow[] {
  const midnight = localMidnight(now);
  const dayEnd = midnight + dayMs;
  const rows: ShiftRow[] = [];
  const sorted = [...shifts].sort((a, b) => (instant(a.startTime) ?? 0) - (instant(b.startTime) ?? 0));
  for (const shift of sorted) {
    const start = Math.max(instant(shift.startTime) ?? 0, midnight);
    const end = Math.min(instant(shift.endTime) ?? 0, dayEnd);
    if (end <= start) continue;
    const own = ticketsOfMechanic(tickets, String(shift.userId));
    const active = own.find(
      (t) => closedAt(t) === null && (t.fieldStage === 'enRoute' || t.fieldStage === 'onSite'),
    );
    const trips: string[] = [];
    for (const t of own) {
      const enRoute = factsOf(t).enRoute;
      if (enRoute === null) continue;
      const from = Math.max(midnight, enRoute);
      const done = t.status === 'completed' || t.status === 'archived';
      const to = done ? Math.min(now, closedAt(t) ?? from) : now;
      if (to > from) trips.push(range(from, to, midnight));
    }
    const running = start <= now && now < end;
    let status = running ? 'На смене' : now >= end ? 'Смена закончилась' : 'Смена впереди';
    if (active) status = active.fieldStage === 'enRoute' ? 'В пути' : 'На объекте';
    rows.push({
      id: shift.id,
      name: shift.employeeName,
      status,
      hours: range(start, end, midnight),
      trips: trips.join(', '),
      running,
    });
  }
  return rows;
}

export interface VisitWork {
  assetId: string;
  done: boolean;
}

export interface Visit {
  date: string;
  objectId: string;
  objectTitle?: string | null;
  mechanicId: string;
  mechanicName?: string | null;
  works: VisitWork[];
}

export interface PlanRow {
  id: string;
  object: string;
  date: string;
  overdue: boolean;
  detail: string;
}

/** "С. Петров": the first initial and the last word of the name. */
export function shortName(full: string): string {
  const words = full.trim().split(/\s+/);
  return words.length > 1 ? `${words[0][0]}. ${words[words.length - 1]}` : words[0];
}

export function planRows(
  visits: readonly Visit[],
  titles: ReadonlyMap<string, string> | null,
  today: string,
): PlanRow[] {
  return visits
    .filter((v) => v.works.some((w) => !w.done))
    .sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0))
    .map((v) => {
      const lifts = new Set(v.works.filter((w) => !w.done).map((w) => w.assetId)).size;
      const mechanic = v.mechanicName?.trim() ? shortName(v.mechanicName) : 'Механик не назначен';
      const object = titles?.get(v.objectId) || v.objectTitle || 'Объект не указан';
      return {
        id: `${v.date}|${v.objectId}|${v.mechanicId}`,
        object,
        date: shortDate(Date.parse(`${v.date}T12:00:00`)),
        overdue: v.date < today,
        detail: `${countLabel(lifts, ['лифт', 'лифта', 'лифтов'])} · ${mechanic}`,
      };
    });
}
