// What the details screen derives from a ticket: the lift line, the incident times and downtime, the
// summary of the visit, the road, materials, media references and the main action.
import { completionTime, durationLabel, isIncidentKind } from '../vocabulary';
import type { Ticket } from '../ticketRecord';
import type { DetailsRights } from './contract';

const ms = (value: string | null | undefined): number => {
  const parsed = value ? Date.parse(value) : NaN;
  return Number.isNaN(parsed) ? NaN : parsed;
};

/** "Лифт №7, подъезд 2"; null when the ticket names no lift. */
export function liftLine(ticket: Pick<Ticket, 'liftName' | 'liftNumber' | 'entrance'>): string | null {
  const name =
    ticket.liftName?.trim() || (ticket.liftNumber?.trim() ? `Лифт №${ticket.liftNumber.trim()}` : '');
  if (!name) return null;
  const entrance = ticket.entrance?.trim();
  // A location often names its entrance already ("Корпус 2, подъезд 4").
  const named = entrance && name.toLowerCase().includes(`подъезд ${entrance}`.toLowerCase());
  return entrance && !named ? `${name}, подъезд ${entrance}` : name;
}

export interface IncidentLabels {
  start: string;
  end: string;
  /** The word for the missing time in completion messages ("застревания", "освобождения"). */
  startWord: string;
  endWord: string;
}

/** Labels of the two incident times; null for kinds without them. */
export function incidentLabels(type: string): IncidentLabels | null {
  if (type === 'stuck')
    return {
      start: 'Время застревания',
      end: 'Время освобождения',
      startWord: 'застревания',
      endWord: 'освобождения',
    };
  if (type === 'stopped')
    return { start: 'Время остановки', end: 'Время запуска', startWord: 'остановки', endWord: 'запуска' };
  return null;
}

/**
 * The downtime line above the incident times: "Стоит · 25 мин простоя" while the lift is still down
 * (it grows with `now`), "Работает · простой 1 ч 5 мин" once it runs again; null without a stop time.
 */
export function downtimeText(
  ticket: Pick<Ticket, 'ticketType' | 'eventTime' | 'resolutionTime'>,
  now: number,
): string | null {
  if (!isIncidentKind(ticket.ticketType)) return null;
  const stopped = ms(ticket.eventTime);
  if (Number.isNaN(stopped)) return null;
  const started = ms(ticket.resolutionTime);
  if (Number.isNaN(started)) return `Стоит · ${durationLabel(now - stopped)} простоя`;
  return `Работает · простой ${durationLabel(started - stopped)}`;
}

export interface SummaryLine {
  label: string;
  value: string;
  /** The downtime is the total, shown apart. */
  total?: boolean;
}

/** "Итог" of a completed or archived ticket; null unless at least two of its lines can be told. */
export function summaryLines(ticket: Ticket): SummaryLine[] | null {
  if (ticket.status !== 'completed' && ticket.status !== 'archived') return null;
  const spans: [string, string | null | undefined, string | null | undefined, boolean][] = [
    ['Ожидание', ticket.createdAt, ticket.enRouteAt, false],
    ['Дорога', ticket.enRouteAt, ticket.arrivedAt, false],
    ['Работа', ticket.arrivedAt, completionTime(ticket), false],
    ['Простой', ticket.eventTime, ticket.resolutionTime, true],
  ];
  const lines: SummaryLine[] = [];
  for (const [label, from, to, total] of spans) {
    const start = ms(from);
    const end = ms(to);
    if (Number.isNaN(start) || Number.isNaN(end) || end < start) continue;
    lines.push(
      total
        ? { label, value: durationLabel(end - start), total }
        : { label, value: durationLabel(end - start) },
    );
  }
  return lines.length >= 2 ? lines : null;
}

export interface RoadInfo {
  departedAt: string;
  /** From departure to arrival, or to now while on the way. */
  span: string;
  arrivedAt: string | null;
}

/** "Дорога": shown once the technician set out. */
export function roadInfo(ticket: Pick<Ticket, 'enRouteAt' | 'arrivedAt'>, now: number): RoadInfo | null {
  const departed = ms(ticket.enRouteAt);
  if (Number.isNaN(departed)) return null;
  const arrived = ms(ticket.arrivedAt);
  return {
    departedAt: ticket.enRouteAt!,
    span: durationLabel((Number.isNaN(arrived) ? now : arrived) - departed),
    arrivedAt: Number.isNaN(arrived) ? null : ticket.arrivedAt!,
  };
}

// Materials

export interface WarehouseItem {
  id: string;
  name?: string | null;
  unit?: string | null;
}

export interface WarehouseTransaction {
  type: string;
  itemId: string;
  quantity: number | string;
  createdAt?: string | null;
}

export interface MaterialLine {
  itemId: string;
  name: string;
  quantity: number;
  unit: string;
  /** The latest write-off of the item. */
  at: string | null;
}

/** Write-offs summed per item (absolute quantities), newest first; items missing from the list read "Позиция". */
export function materialLines(
  transactions: readonly WarehouseTransaction[],
  items: readonly WarehouseItem[],
): MaterialLine[] {
  const byItem = new Map<string, MaterialLine>();
  for (const tx of transactions) {
    if (!/^write_?off$/i.test(tx.type)) continue;
    const itemId = String(tx.itemId);
    const quantity = Math.abs(Number(tx.quantity) || 0);
    const line = byItem.get(itemId);
    if (!line) {
      const item = items.find((i) => String(i.id) === itemId);
      byItem.set(itemId, {
        itemId,
        name: item?.name?.trim() || 'Позиция',
        quantity,
        unit: item?.unit?.trim() ?? '',
        at: tx.createdAt ?? null,
      });
      continue;
    }
    line.quantity += quantity;
    if (ms(tx.createdAt) > ms(line.at) || (line.at === null && tx.createdAt)) line.at = tx.createdAt ?? null;
  }
  const time = (line: MaterialLine) => (Number.isNaN(ms(line.at)) ? -Infinity : ms(line.at));
  return [...byItem.values()].sort((a, b) => time(b) - time(a));
}

/** "2,5" rather than "2.5"; float noise of sums rounded away. */
export const quantityText = (quantity: number) =>
  String(Math.round(quantity * 1000) / 1000).replace('.', ',');

// Media

const filesPath = '/api/v1/files/';

/**
 * The file key behind a stored media reference, or null when it is not one of ours. Keys pass as they
 * are; our own file addresses are reduced to their key; any other scheme or host is refused, so a
 * reference can never point the page somewhere else.
 */
export function mediaKey(reference: string | null | undefined): string | null {
  const value = reference?.trim();
  if (!value) return null;
  if (value.startsWith(filesPath)) return value.slice(filesPath.length).split(/[?#]/)[0] || null;
  if (/^[a-z][a-z0-9+.-]*:/i.test(value) || value.startsWith('//')) return null;
  return value.replace(/^\/+/, '') || null;
}

/**
 * How a stored file is shown, by the extension of its key. Keys without one (most uploads) are tried
 * as photos, and fall back to a link when they do not load as one.
 */
export function mediaKind(key: string): 'image' | 'video' | 'file' {
  const name = key.split(/[?#]/)[0].split('/').pop() ?? '';
  const extension = /\.([a-z0-9]+)$/i.exec(name)?.[1]?.toLowerCase();
  if (extension === undefined) return 'image';
  if (['jpg', 'jpeg', 'png', 'gif', 'webp', 'heic', 'heif', 'bmp', 'avif'].includes(extension))
    return 'image';
  if (['mp4', 'mov', 'webm', 'm4v', '3gp'].includes(extension)) return 'video';
  return 'file';
}

// Actions

export type MainAction = 'accept' | 'resume' | 'close' | 'archive';

/** The one main button, by precedence: accept, resume, close, archive. */
export function mainAction(rights: DetailsRights): MainAction | null {
  if (rights.accept) return 'accept';
  if (rights.resume) return 'resume';
  if (rights.close) return 'close';
  if (rights.archive) return 'archive';
  return null;
}

/** The timeline, newest first; events without a readable time go last. */
export function historyOf(ticket: Pick<Ticket, 'timeline'>) {
  const time = (value: string) => (Number.isNaN(ms(value)) ? -Infinity : ms(value));
  return [...ticket.timeline].sort((a, b) => time(b.timestamp) - time(a.timestamp));
}

/** True when `incoming` is a newer copy than `shown` (times that do not parse count as 0). */
export function isNewerCopy(incoming: Pick<Ticket, 'updatedAt'>, shown: Pick<Ticket, 'updatedAt'>): boolean {
  const a = ms(incoming.updatedAt);
  const b = ms(shown.updatedAt);
  return (Number.isNaN(a) ? 0 : a) > (Number.isNaN(b) ? 0 : b);
}

// Road

export interface PointStamp {
  at: string;
  routeVersion: number;
}

/** A live point replaces the shown one when its route is newer, or the same route and not earlier. */
export function replacesPoint(shown: PointStamp | null, incoming: PointStamp): boolean {
  if (!shown) return true;
  if (incoming.routeVersion !== shown.routeVersion) return incoming.routeVersion > shown.routeVersion;
  const a = ms(incoming.at);
  const b = ms(shown.at);
  return Number.isNaN(b) || (!Number.isNaN(a) && a >= b);
}
