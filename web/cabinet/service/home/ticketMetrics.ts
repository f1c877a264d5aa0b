// What the home page reads from the tickets: the four cards, the attention list, the chart and the
// mechanics' load. Pure functions of the tickets and the current time.
import { countLabel, pluralForm } from '../../../core/ui/plural';
import type { Ticket } from '../tickets';
import { bucketStart, clockText, dayMs, hourMs, instant, localMidnight, shortDate } from './homeTime';

export interface MetricCard {
  label: string;
  value: string;
  unit?: string;
  note: string;
  noteStrong?: boolean;
  href?: string;
}

const closedStatuses = new Set(['completed', 'archived', 'proposed']);
export const isOpen = (t: Ticket) => !closedStatuses.has(t.status);
export const isStoppage = (t: Ticket) =>
  isOpen(t) && ['stuck', 'stopped'].includes(t.ticketType.trim().toLowerCase());
const mechanicName = (t: Ticket) => (t.assignedMechanicName ?? '').trim();
export const isUnassigned = (t: Ticket) => mechanicName(t) === '';

/**
 * When a ticket was closed: its resolution time, its signature, the completion on its timeline, and
 * only then its last change. The timeline matters for archived tickets of kinds without an incident
 * time, whose last change is the archiving, not the closing.
 */
export function closedAt(t: Ticket): number | null {
  return momentsOf(t).closed;
}

function readClosedAt(t: Ticket): number | null {
  if (t.status !== 'completed' && t.status !== 'archived') return null;
  const signedAt = (t as { signedAt?: string | null }).signedAt;
  const completion = [...t.timeline].reverse().find((e) => e.type === 'completed')?.timestamp;
  return instant(t.resolutionTime) ?? instant(signedAt) ?? instant(completion) ?? instant(t.updatedAt);
}

// The store keeps a ticket's record until the ticket changes, so its moments are parsed once per
// record, not in every pass of every render and tick (thousands of tickets make that the page's cost).
const moments = new WeakMap<Ticket, { created: number; closed: number | null }>();

function momentsOf(t: Ticket): { created: number; closed: number | null } {
  let found = moments.get(t);
  if (!found) {
    found = { created: instant(t.createdAt) ?? 0, closed: readClosedAt(t) };
    moments.set(t, found);
  }
  return found;
}

export const eventAt = (t: Ticket) => instant(t.eventTime) ?? instant(t.createdAt) ?? 0;
const createdAt = (t: Ticket) => momentsOf(t).created;

/** "+3 за неделю", "−2 за неделю" (a true minus) or "без изменений за неделю". */
export function weekTrend(delta: number, format: (n: number) => string = String): string {
  if (delta === 0) return 'без изменений за неделю';
  return `${delta > 0 ? '+' : '−'}${format(Math.abs(delta))} за неделю`;
}

function openAtEnd(tickets: readonly Ticket[], end: number): number {
  let n = 0;
  for (const t of tickets) {
    if (t.status === 'proposed' || createdAt(t) >= end) continue;
    const closed = closedAt(t);
    if (closed === null || closed > end) n++;
  }
  return n;
}

/** How long ago: "5 мин", "3 ч" (today), "вчера", else "12 дек". */
export function ageText(created: number, now: number): string {
  const minutes = Math.max(0, Math.round((now - created) / 60_000));
  if (minutes < 60) return `${Math.max(1, minutes)} мин`;
  const midnight = localMidnight(now);
  if (created >= midnight) return `${Math.round(minutes / 60)} ч`;
  if (created >= localMidnight(midnight - 1)) return 'вчера';
  return shortDate(created);
}

/** "2,5", "3": one decimal, decimal comma, ",0" dropped. */
const decimal = (n: number) => (Math.round(n * 10) / 10).toFixed(1).replace(/\.0$/, '').replace('.', ',');

export function durationParts(hours: number): { value: string; unit: string } {
  if (hours < 1) return { value: String(Math.max(1, Math.round(60 * hours))), unit: 'мин' };
  if (hours < 48) return { value: decimal(hours), unit: 'ч' };
  return { value: decimal(hours / 24), unit: 'дн' };
}

export function median(values: readonly number[]): number | null {
  if (values.length === 0) return null;
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

/** Hours from creation to closing of the tickets closed in (from, to]; beyond 30 days is noise. */
export function closingHours(tickets: readonly Ticket[], from: number, to: number): number[] {
  const out: number[] = [];
  for (const t of tickets) {
    const closed = closedAt(t);
    if (closed === null || closed <= from || closed > to) continue;
    const hours = (closed - createdAt(t)) / hourMs;
    if (hours >= 0 && hours <= 720) out.push(hours);
  }
  return out;
}

export function ticketCards(tickets: readonly Ticket[], now: number, listHref: string): MetricCard[] {
  const open = tickets.filter(isOpen);
  const endOfToday = localMidnight(now) + dayMs;
  const trend = openAtEnd(tickets, endOfToday) - openAtEnd(tickets, endOfToday - 7 * dayMs);

  const waiting = open.filter((t) => t.status === 'new' && isUnassigned(t));
  const first = waiting[0];

  const current = median(closingHours(tickets, now - 7 * dayMs, now));
  const previous = median(closingHours(tickets, now - 14 * dayMs, now - 7 * dayMs));
  let closingNote = 'За неделю выполненных заявок нет';
  if (current !== null && previous === null) closingNote = 'медиана за неделю';
  if (current !== null && previous !== null) {
    const diff = current - previous;
    closingNote =
      Math.abs(diff) < 0.05
        ? 'без изменений за неделю'
        : weekTrend(diff, (h) => {
            const p = durationParts(h);
            return `${p.value} ${p.unit}`;
          });
  }
  const closing = current === null ? null : durationParts(current);

  return [
    { label: 'Открытые заявки', value: String(open.length), note: weekTrend(trend), href: listHref },
    {
      label: 'Ждут механика',
      value: String(waiting.length),
      note: first
        ? `${first.objectName || 'Объект не указан'} · ${ageText(createdAt(first), now)}`
        : 'Все заявки назначены',
      noteStrong: waiting.length > 0,
      href: listHref,
    },
    {
      label: 'Время закрытия',
      value: closing?.value ?? '—',
      unit: closing?.unit,
      note: closingNote,
    },
  ];
}

export interface LiftCounts {
  liftsCount: number;
  liftsOnlyCount?: number | null;
  workingLiftsCount: number;
}

export function liftsCard(
  objects: readonly LiftCounts[],
  tickets: readonly Ticket[],
  now: number,
): MetricCard {
  const total = objects.reduce((sum, o) => sum + (o.liftsOnlyCount ?? o.liftsCount ?? 0), 0);
  const working = objects.reduce((sum, o) => sum + (o.workingLiftsCount ?? 0), 0);
  const card: MetricCard = {
    label: 'Без заявок об остановке',
    value: String(working),
    href: '/cabinet/objects/',
    note: '',
  };
  if (total === 0) return { ...card, note: 'Лифтов нет' };
  const stopped = Math.max(0, total - working);
  card.unit = `из ${total}`;
  if (stopped === 0) return { ...card, note: 'Открытых заявок об остановке нет' };
  const stoppages = tickets.filter(isStoppage).map(eventAt);
  const oldest = stoppages.length ? Math.min(...stoppages) : null;
  const verb = pluralForm(stopped, ['стоит', 'стоят', 'стоят']);
  let since = '';
  if (oldest !== null) {
    since = oldest >= localMidnight(now) ? clockText(oldest) : `${shortDate(oldest)}, ${clockText(oldest)}`;
    since = ` с ${since}`;
  }
  return { ...card, note: `${stopped} ${verb}${since}`, noteStrong: true };
}

/** Stuck first, then other stoppages, then the rest; new before taken; newest first within. */
export function attentionOrder(tickets: readonly Ticket[]): Ticket[] {
  const weight = (t: Ticket) =>
    4 * Number(t.ticketType.trim().toLowerCase() !== 'stuck') +
    2 * Number(!isStoppage(t)) +
    Number(t.status !== 'new');
  return tickets
    .filter(isOpen)
    .map((t) => ({ t, w: weight(t), c: createdAt(t) }))
    .sort((a, b) => a.w - b.w || b.c - a.c)
    .map((x) => x.t);
}

export interface DaySeries {
  starts: number[];
  created: number[];
  closed: number[];
}

/** Created and closed per day over the last `days` days (today last). */
export function daySeries(tickets: readonly Ticket[], now: number, days: number): DaySeries {
  const first = bucketStart(now, days, 0);
  const starts = Array.from({ length: days }, (_, i) => first + i * dayMs);
  const created = new Array<number>(days).fill(0);
  const closed = new Array<number>(days).fill(0);
  const index = (at: number | null) => (at === null ? -1 : Math.floor((at - first) / dayMs));
  for (const t of tickets) {
    const c = index(t.createdAt ? createdAt(t) : null);
    if (c >= 0 && c < days) created[c]++;
    const d = index(closedAt(t));
    if (d >= 0 && d < days) closed[d]++;
  }
  return { starts, created, closed };
}

export interface MechanicLoad {
  key: string;
  id: string | null;
  name: string;
  open: number;
  closed: number;
  /** Closing moments within the last 7 days. */
  closings: number[];
}

export interface MechanicsSummary {
  rows: MechanicLoad[];
  unassignedOpen: number;
}

export function mechanicsLoad(tickets: readonly Ticket[], now: number): MechanicsSummary {
  const from = bucketStart(now, 7, 0);
  const to = from + 7 * dayMs;
  const byKey = new Map<string, MechanicLoad>();
  let unassignedOpen = 0;
  for (const t of tickets) {
    const name = mechanicName(t);
    if (!name) {
      if (isOpen(t)) unassignedOpen++;
      continue;
    }
    const key = t.assignedMechanicId ?? name;
    let row = byKey.get(key);
    if (!row) {
      row = { key, id: t.assignedMechanicId ?? null, name, open: 0, closed: 0, closings: [] };
      byKey.set(key, row);
    }
    if (isOpen(t)) row.open++;
    const closed = closedAt(t);
    if (closed !== null && closed >= from && closed < to) {
      row.closed++;
      row.closings.push(closed);
    }
  }
  const rows = [...byKey.values()]
    .filter((r) => r.open > 0 || r.closed > 0)
    .sort((a, b) => b.open - a.open || b.closed - a.closed);
  return { rows, unassignedOpen };
}

export const intervalLabels = ['0–4', '4–8', '8–12', '12–16', '16–20', '20–24'];

/** Closings per day (oldest first) and per 4-hour interval of the local day. */
export function closingTable(
  closings: readonly number[],
  now: number,
): { starts: number[]; cells: number[][] } {
  const first = bucketStart(now, 7, 0);
  const starts = Array.from({ length: 7 }, (_, i) => first + i * dayMs);
  const cells = starts.map(() => new Array<number>(6).fill(0));
  for (const at of closings) {
    const day = Math.floor((at - first) / dayMs);
    if (day < 0 || day > 6) continue;
    cells[day][Math.min(5, Math.floor(new Date(at).getHours() / 4))]++;
  }
  return { starts, cells };
}

export const mechanicsWord = (n: number) => countLabel(n, ['механик', 'механика', 'механиков']);
