// What each list section shows: which tickets, in what order, the search, the filters with their
// counts and the history's months. Pure, so that 10,000 tickets can be measured and tested alone.
import { format } from 'date-fns/format';
import { ru } from 'date-fns/locale/ru';
import type { Ticket } from '../ticketRecord';
import { kindOrder, statusLabel, ticketTypeLabel } from '../vocabulary';

export type Section = 'active' | 'history' | 'proposed';
export type FilterField = 'status' | 'mechanic' | 'kind' | 'object';
export type Filters = Partial<Record<FilterField, string>>;

export const sectionFilterFields: Record<Section, readonly FilterField[]> = {
  active: ['status', 'mechanic', 'kind'],
  history: ['kind', 'mechanic', 'object'],
  proposed: ['kind', 'object'],
};

export const filterFieldLabels: Record<FilterField, string> = {
  status: 'Статус',
  mechanic: 'Механик',
  kind: 'Тип',
  object: 'Объект',
};

/** The value a ticket contributes to a filter field. */
export function filterValue(ticket: Ticket, field: FilterField): string {
  switch (field) {
    case 'status':
      return statusLabel(ticket);
    case 'mechanic':
      return ticket.assignedMechanicName?.trim() || 'Не назначен';
    case 'kind':
      return ticket.ticketType ? ticketTypeLabel(ticket.ticketType) : 'Без типа';
    case 'object':
      return ticket.objectName?.trim() || 'Без объекта';
  }
}

export const normalizeQuery = (query: string) => query.trim().toLowerCase();

/** `query` already trimmed and lower-cased; an empty one matches everything. */
export function matchesQuery(ticket: Ticket, query: string): boolean {
  if (!query) return true;
  for (const value of [
    ticket.shortId,
    ticket.objectName,
    ticket.liftName,
    ticket.assignedMechanicName,
    ticket.description,
  ]) {
    if (typeof value === 'string' && value.toLowerCase().includes(query)) return true;
  }
  return false;
}

export interface FilterOption {
  value: string;
  count: number;
}

const collator = new Intl.Collator('ru');

/** The distinct values of a field among the section's tickets, with counts; kinds in the kinds' order. */
export function filterOptions(tickets: readonly Ticket[], field: FilterField): FilterOption[] {
  const counts = new Map<string, number>();
  const order = new Map<string, number>();
  for (const ticket of tickets) {
    const value = filterValue(ticket, field);
    counts.set(value, (counts.get(value) ?? 0) + 1);
    if (field === 'kind')
      order.set(value, Math.min(order.get(value) ?? Infinity, kindOrder(ticket.ticketType)));
  }
  const options = [...counts].map(([value, count]) => ({ value, count }));
  return options.sort((a, b) =>
    field === 'kind'
      ? order.get(a.value)! - order.get(b.value)! || collator.compare(a.value, b.value)
      : collator.compare(a.value, b.value),
  );
}

export const hasFilters = (filters: Filters) => Object.values(filters).some(Boolean);

/** The tickets that hold the query and every chosen filter value. */
export function applySearch(tickets: readonly Ticket[], query: string, filters: Filters): Ticket[] {
  const q = normalizeQuery(query);
  const chosen = (Object.entries(filters) as [FilterField, string | undefined][]).filter(
    (entry): entry is [FilterField, string] => Boolean(entry[1]),
  );
  if (!q && chosen.length === 0) return tickets as Ticket[];
  return tickets.filter(
    (ticket) =>
      matchesQuery(ticket, q) && chosen.every(([field, value]) => filterValue(ticket, field) === value),
  );
}

const ms = (value: string | null | undefined) => {
  const parsed = value ? Date.parse(value) : NaN;
  return Number.isNaN(parsed) ? 0 : parsed;
};

/** Newest first by a time read once per ticket (sorting 10,000 must not parse dates 130,000 times). */
function sortDescBy(tickets: readonly Ticket[], key: (t: Ticket) => number): Ticket[] {
  const keyed = tickets.map((ticket) => ({ ticket, at: key(ticket) }));
  keyed.sort((a, b) => b.at - a.at);
  return keyed.map((entry) => entry.ticket);
}

/** Neither archived nor proposed, minus those waiting in an undo; the last changed first. */
export function activeTickets(list: readonly Ticket[], hidden: ReadonlySet<string>): Ticket[] {
  return sortDescBy(
    list.filter((t) => t.status !== 'archived' && t.status !== 'proposed' && !hidden.has(t.id)),
    (t) => ms(t.updatedAt),
  );
}

/** When a ticket of the history was done, for its order and month. */
export const completionKey = (ticket: Ticket) => ms(ticket.resolutionTime) || ms(ticket.updatedAt);

export function historyTickets(list: readonly Ticket[], hidden: ReadonlySet<string>): Ticket[] {
  return sortDescBy(
    list.filter((t) => (t.status === 'completed' || t.status === 'archived') && !hidden.has(t.id)),
    completionKey,
  );
}

export function proposedTickets(queue: readonly Ticket[]): Ticket[] {
  return sortDescBy(queue, (t) => ms(t.createdAt));
}

export interface MonthGroup {
  /** "YYYY-MM" of the local calendar. */
  key: string;
  /** "Декабрь 2026". */
  title: string;
  tickets: Ticket[];
}

/** Consecutive tickets of one month (the list is sorted by the completion key) make one group. */
export function groupByMonth(tickets: readonly Ticket[]): MonthGroup[] {
  const groups: MonthGroup[] = [];
  for (const ticket of tickets) {
    const at = new Date(completionKey(ticket));
    const key = format(at, 'yyyy-MM');
    let group = groups[groups.length - 1];
    if (!group || group.key !== key) {
      const title = format(at, 'LLLL yyyy', { locale: ru });
      group = { key, title: title.charAt(0).toUpperCase() + title.slice(1), tickets: [] };
      groups.push(group);
    }
    group.tickets.push(ticket);
  }
  return groups;
}
