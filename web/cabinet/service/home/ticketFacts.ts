// What the home page reads from each ticket record and from each store list, worked out once: the
// store keeps a record (and a list) until it changes, and with thousands of tickets re-reading them
// in every block on every render and tick was the page's main cost.
import type { Ticket } from '../tickets';
import { instant } from './homeTime';

const closedStatuses = new Set(['completed', 'archived', 'proposed']);
export const isOpen = (t: Ticket) => !closedStatuses.has(t.status);
const kindOf = (t: Ticket) => t.ticketType.trim().toLowerCase();
export const isStoppage = (t: Ticket) => isOpen(t) && (kindOf(t) === 'stuck' || kindOf(t) === 'stopped');
const mechanicName = (t: Ticket) => (t.assignedMechanicName ?? '').trim();
export const isUnassigned = (t: Ticket) => mechanicName(t) === '';
export const eventAt = (t: Ticket) => instant(t.eventTime) ?? instant(t.createdAt) ?? 0;

/**
 * When a ticket was closed: its resolution time, its signature, the completion on its timeline, and
 * only then its last change. The timeline matters for archived tickets of kinds without an incident
 * time, whose last change is the archiving, not the closing.
 */
function readClosedAt(t: Ticket): number | null {
  if (t.status !== 'completed' && t.status !== 'archived') return null;
  const signedAt = (t as { signedAt?: string | null }).signedAt;
  let completion: string | undefined;
  for (let i = t.timeline.length - 1; i >= 0; i--) {
    if (t.timeline[i].type !== 'completed') continue;
    completion = t.timeline[i].timestamp;
    break;
  }
  return instant(t.resolutionTime) ?? instant(signedAt) ?? instant(completion) ?? instant(t.updatedAt);
}

export interface TicketFacts {
  /** Creation moment; 0 when unreadable. */
  created: number;
  /** Whether the record has a creation time at all (the chart skips those without). */
  hasCreated: boolean;
  closed: number | null;
  open: boolean;
  stoppage: boolean;
  /** The incident moment, read for open stoppages only. */
  event: number;
  /** When the mechanic set out, if they did. */
  enRoute: number | null;
  /** Trimmed; empty when nobody is assigned. */
  mechanic: string;
  /** Rank in the attention list: stuck, other stoppages, the rest; new before taken. */
  weight: number;
}

const facts = new WeakMap<Ticket, TicketFacts>();

export function factsOf(t: Ticket): TicketFacts {
  let found = facts.get(t);
  if (!found) {
    const open = isOpen(t);
    const kind = kindOf(t);
    const stoppage = open && (kind === 'stuck' || kind === 'stopped');
    found = {
      created: instant(t.createdAt) ?? 0,
      hasCreated: !!t.createdAt,
      closed: readClosedAt(t),
      open,
      stoppage,
      event: stoppage ? eventAt(t) : 0,
      enRoute: instant(t.enRouteAt),
      mechanic: mechanicName(t),
      weight: 4 * Number(kind !== 'stuck') + 2 * Number(!stoppage) + Number(t.status !== 'new'),
    };
    facts.set(t, found);
  }
  return found;
}

export function closedAt(t: Ticket): number | null {
  return factsOf(t).closed;
}

/** A store list read once: each ticket's facts in list order and the parts that do not age. */
export interface TicketIndex {
  facts: TicketFacts[];
  openCount: number;
  /** Open, new and without a mechanic, in list order. */
  waiting: Ticket[];
  attention: Ticket[];
  attentionUnassigned: Ticket[];
  oldestStoppage: number | null;
  /** Tickets by assigned mechanic id (as text), in list order. */
  byMechanicId: Map<string, Ticket[]>;
  /** Results that depend on the minute too, kept for the last one asked. */
  timed: Map<string, { now: number; value: unknown }>;
}

const indexes = new WeakMap<readonly Ticket[], TicketIndex>();

export function indexOf(tickets: readonly Ticket[]): TicketIndex {
  let index = indexes.get(tickets);
  if (index) return index;
  const all: TicketFacts[] = new Array(tickets.length);
  const open: { t: Ticket; w: number; c: number }[] = [];
  const waiting: Ticket[] = [];
  const byMechanicId = new Map<string, Ticket[]>();
  let oldestStoppage: number | null = null;
  for (let i = 0; i < tickets.length; i++) {
    const t = tickets[i];
    const f = factsOf(t);
    all[i] = f;
    if (t.assignedMechanicId != null) {
      const id = String(t.assignedMechanicId);
      const own = byMechanicId.get(id);
      if (own) own.push(t);
      else byMechanicId.set(id, [t]);
    }
    if (!f.open) continue;
    open.push({ t, w: f.weight, c: f.created });
    if (t.status === 'new' && f.mechanic === '') waiting.push(t);
    if (f.stoppage && (oldestStoppage === null || f.event < oldestStoppage)) oldestStoppage = f.event;
  }
  const attention = open.sort((a, b) => a.w - b.w || b.c - a.c).map((x) => x.t);
  index = {
    facts: all,
    openCount: open.length,
    waiting,
    attention,
    attentionUnassigned: attention.filter((t) => factsOf(t).mechanic === ''),
    oldestStoppage,
    byMechanicId,
    timed: new Map(),
  };
  indexes.set(tickets, index);
  return index;
}

const none: readonly Ticket[] = [];

/** The tickets assigned to a mechanic, in list order. */
export function ticketsOfMechanic(tickets: readonly Ticket[], id: string): readonly Ticket[] {
  return indexOf(tickets).byMechanicId.get(id) ?? none;
}

/** `compute` for this list at this minute, once: re-renders between ticks reuse the result. */
export function timed<T>(tickets: readonly Ticket[], key: string, now: number, compute: () => T): T {
  const cache = indexOf(tickets).timed;
  const held = cache.get(key);
  if (held && held.now === now) return held.value as T;
  const value = compute();
  cache.set(key, { now, value });
  return value;
}
