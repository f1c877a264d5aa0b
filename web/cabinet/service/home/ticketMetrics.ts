// What the home page reads from the tickets: the four cards, the attention list, the chart and the
// mechanics' load. Pure functions of the tickets and the current time, worked out in one pass over a
// store list per minute and reused by every block until the list or the minute changes.
import { countLabel, pluralForm } from '../../../core/ui/plural';
import type { Ticket } from '../tickets';
import { factsOf, indexOf, timed, type TicketFacts } from './ticketFacts';
import { bucketStart, clockText, dayMs, hourMs, localMidnight, shortDate } from './homeTime';

export interface MetricCard {
  label: string;
  value: string;
  unit?: string;
  note: string;
  noteStrong?: boolean;
  href?: string;
}

export { closedAt, eventAt, isOpen, isStoppage, isUnassigned } from './ticketFacts';

/** "+3 за неделю", "−2 за неделю" (a true minus) or "без изменений за неделю". */
export function weekTrend(delta: number, format: (n: number) => string = String): string {
  if (delta === 0) return 'без изменений за неделю';
  return `${delta > 0 ? '+' : '−'}${format(Math.abs(delta))} за неделю`;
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

/** Hours from creation to closing; beyond 30 days is noise, so null. */
function closingHours(f: TicketFacts): number | null {
  if (f.closed === null) return null;
  const hours = (f.closed - f.created) / hourMs;
  return hours >= 0 && hours <= 720 ? hours : null;
}

export interface DaySeries {
  starts: number[];
  created: number[];
  closed: number[];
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

/** The chart's longest range with the period before it. */
const seriesDays = 60;

interface TicketPass {
  /** Open at the end of today less open at the end of the same day a week before. */
  openTrend: number;
  /** Closing hours of tickets closed in the last 7 days and in the 7 before. */
  closingThisWeek: number[];
  closingWeekBefore: number[];
  series: DaySeries;
  mechanics: MechanicsSummary;
}

function emptySeries(first: number, days: number): DaySeries {
  return {
    starts: Array.from({ length: days }, (_, i) => first + i * dayMs),
    created: new Array<number>(days).fill(0),
    closed: new Array<number>(days).fill(0),
  };
}

/** Everything that ages with the minute, bucketed in one walk over the list. */
function ticketPass(tickets: readonly Ticket[], now: number): TicketPass {
  return timed(tickets, 'pass', now, () => {
    const { facts } = indexOf(tickets);
    const endOfToday = localMidnight(now) + dayMs;
    const weekAgo = endOfToday - 7 * dayMs;
    const firstDay = bucketStart(now, seriesDays, 0);
    const series = emptySeries(firstDay, seriesDays);
    const loadFrom = bucketStart(now, 7, 0);
    const loadTo = loadFrom + 7 * dayMs;
    const byKey = new Map<string, MechanicLoad>();
    const pass: TicketPass = {
      openTrend: 0,
      closingThisWeek: [],
      closingWeekBefore: [],
      series,
      mechanics: { rows: [], unassignedOpen: 0 },
    };
    for (let i = 0; i < tickets.length; i++) {
      const t = tickets[i];
      const f = facts[i];
      const closed = f.closed;

      if (t.status !== 'proposed') {
        if (f.created < endOfToday && (closed === null || closed > endOfToday)) pass.openTrend++;
        if (f.created < weekAgo && (closed === null || closed > weekAgo)) pass.openTrend--;
      }

      if (closed !== null && closed > now - 14 * dayMs && closed <= now) {
        const hours = closingHours(f);
        if (hours !== null)
          (closed > now - 7 * dayMs ? pass.closingThisWeek : pass.closingWeekBefore).push(hours);
      }

      if (f.hasCreated) {
        const c = Math.floor((f.created - firstDay) / dayMs);
        if (c >= 0 && c < seriesDays) series.created[c]++;
      }
      if (closed !== null) {
        const d = Math.floor((closed - firstDay) / dayMs);
        if (d >= 0 && d < seriesDays) series.closed[d]++;
      }

      if (!f.mechanic) {
        if (f.open) pass.mechanics.unassignedOpen++;
        continue;
      }
      const key = t.assignedMechanicId ?? f.mechanic;
      let row = byKey.get(key);
      if (!row) {
        row = { key, id: t.assignedMechanicId ?? null, name: f.mechanic, open: 0, closed: 0, closings: [] };
        byKey.set(key, row);
      }
      if (f.open) row.open++;
      if (closed !== null && closed >= loadFrom && closed < loadTo) {
        row.closed++;
        row.closings.push(closed);
      }
    }
    pass.mechanics.rows = [...byKey.values()]
      .filter((r) => r.open > 0 || r.closed > 0)
      .sort((a, b) => b.open - a.open || b.closed - a.closed);
    return pass;
  });
}

export function ticketCards(tickets: readonly Ticket[], now: number, listHref: string): MetricCard[] {
  return timed(tickets, `cards ${listHref}`, now, () => {
    const index = indexOf(tickets);
    const pass = ticketPass(tickets, now);
    const waiting = index.waiting;
    const first = waiting[0];

    const current = median(pass.closingThisWeek);
    const previous = median(pass.closingWeekBefore);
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
      {
        label: 'Открытые заявки',
        value: String(index.openCount),
        note: weekTrend(pass.openTrend),
        href: listHref,
      },
      {
        label: 'Ждут механика',
        value: String(waiting.length),
        note: first
          ? `${first.objectName || 'Объект не указан'} · ${ageText(factsOf(first).created, now)}`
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
  });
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
  const oldest = indexOf(tickets).oldestStoppage;
  const verb = pluralForm(stopped, ['стоит', 'стоят', 'стоят']);
  let since = '';
  if (oldest !== null) {
    since = oldest >= localMidnight(now) ? clockText(oldest) : `${shortDate(oldest)}, ${clockText(oldest)}`;
    since = ` с ${since}`;
  }
  return { ...card, note: `${stopped} ${verb}${since}`, noteStrong: true };
}

/** Stuck first, then other stoppages, then the rest; new before taken; newest first within. */
export function attentionOrder(tickets: readonly Ticket[]): readonly Ticket[] {
  return indexOf(tickets).attention;
}

/** The attention list's tickets without a mechanic, in the same order. */
export function attentionUnassigned(tickets: readonly Ticket[]): readonly Ticket[] {
  return indexOf(tickets).attentionUnassigned;
}

/** Created and closed per day over the last `days` days (today last). */
export function daySeries(tickets: readonly Ticket[], now: number, days: number): DaySeries {
  const all = ticketPass(tickets, now).series;
  if (days === seriesDays) return all;
  if (days < seriesDays) {
    const from = seriesDays - days;
    return {
      starts: all.starts.slice(from),
      created: all.created.slice(from),
      closed: all.closed.slice(from),
    };
  }
  return timed(tickets, `series ${days}`, now, () => {
    const first = bucketStart(now, days, 0);
    const series = emptySeries(first, days);
    const { facts } = indexOf(tickets);
    for (const f of facts) {
      const c = f.hasCreated ? Math.floor((f.created - first) / dayMs) : -1;
      if (c >= 0 && c < days) series.created[c]++;
      const d = f.closed === null ? -1 : Math.floor((f.closed - first) / dayMs);
      if (d >= 0 && d < days) series.closed[d]++;
    }
    return series;
  });
}

export function mechanicsLoad(tickets: readonly Ticket[], now: number): MechanicsSummary {
  return ticketPass(tickets, now).mechanics;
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
