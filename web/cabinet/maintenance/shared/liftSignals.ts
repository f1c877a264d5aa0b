// What the register shows about lifts from other areas: open tickets and stops (tickets), the
// maintenance journal and cycle (plan), inspections. Each area connects its part when it exists;
// until then every question is answered with "none". The cycle is answered here from the plan's calls.
import { createStore } from '../../../core/store/createStore';
import { inspectionsApi } from './inspectionsApi';
import { maintenanceApi } from './maintenanceApi';

export interface TicketSignal {
  id: string;
  shortId: string;
  ticketType: string;
  /** The type as people read it; "Заявка" when the type has no label. */
  typeLabel?: string | null;
  status: string;
  description?: string | null;
  createdAt: string;
  eventTime?: string | null;
  objectId?: string | null;
  liftId?: string | null;
  liftTitle?: string | null;
  mechanicName?: string | null;
  /** The status as people read it. */
  statusLabel?: string | null;
}

export interface MaintenanceRecordSignal {
  id: string;
  date: string;
  workType: string;
  workTypeLabel?: string | null;
  description?: string | null;
  report?: string | null;
  performerName?: string | null;
}

export interface InspectionSignal {
  id: string;
  inspectedAt?: string | null;
  plannedDate?: string | null;
  status: string;
  result?: string | null;
  inspectorName?: string | null;
}

export interface RegimeSignal {
  anchorDate: string | null;
  cycleOrigin?: 'contract' | 'commissioning' | null;
  source: 'fleet' | 'house' | 'lift';
  nextDate?: string | null;
  dayRule?: unknown;
}

export interface LiftSignalSources {
  /** False until the tickets area feeds `tickets`. */
  ticketsConnected: boolean;
  /** True once `regime` answers from the plan: a lift without an entry then has no cycle block. */
  planConnected: boolean;
  maintenanceRecords(liftId: string, signal?: AbortSignal): Promise<readonly MaintenanceRecordSignal[]>;
  inspections(liftId: string, signal?: AbortSignal): Promise<readonly InspectionSignal[]>;
  /** The lift's regime entry; null when it has none. */
  regime(liftId: string, signal?: AbortSignal): Promise<RegimeSignal | null>;
  /** Moves the cycle's start; answers how many lifts changed. */
  applyAnchorDate(liftId: string, date: string, dayRule: unknown): Promise<{ assets: number }>;
}

const none: LiftSignalSources = {
  ticketsConnected: false,
  planConnected: true,
  maintenanceRecords: () => Promise.resolve([]),
  inspections: (liftId, signal) => inspectionsApi.list({ liftIds: [liftId] }, signal),
  regime: (liftId, signal) => maintenanceApi.regimeOf(liftId, signal),
  applyAnchorDate: async (liftId, date, dayRule) => {
    const result = await maintenanceApi.apply({
      scope: { assetIds: [liftId] },
      source: 'lift',
      anchor: { mode: 'date', date },
      dayRule: (dayRule as { avoidWeekend?: boolean } | null) ?? { avoidWeekend: true },
    });
    return { assets: result?.assets ?? 0 };
  },
};

let sources: LiftSignalSources = none;

/** The tickets the register reads, kept live by the tickets area. */
export const liftTicketsStore = createStore<{ tickets: readonly TicketSignal[] }>({ tickets: [] });

/** Called by the areas that own the data: replaces the "none" answers they can give. */
export function connectLiftSignals(part: Partial<LiftSignalSources>): void {
  sources = { ...sources, ...part };
}

export function liftSignals(): LiftSignalSources {
  return sources;
}

const closedStatuses = new Set(['completed', 'archived', 'proposed']);
const stopTypes = new Set(['stuck', 'stopped']);

/** Open: not completed, archived or only proposed. */
export function isOpenTicket(ticket: Pick<TicketSignal, 'status'>): boolean {
  return !closedStatuses.has(ticket.status);
}

const ticketMoment = (ticket: TicketSignal) => Date.parse(ticket.eventTime || ticket.createdAt) || 0;

/** The open stop ("stuck" or "stopped") ticket of a lift that started first; null means it works. */
export function openStopTicket(liftId: string, tickets: readonly TicketSignal[]): TicketSignal | null {
  let first: TicketSignal | null = null;
  for (const ticket of tickets) {
    if (String(ticket.liftId ?? '') !== String(liftId) || !isOpenTicket(ticket)) continue;
    if (!stopTypes.has(ticket.ticketType.trim().toLowerCase())) continue;
    if (!first || ticketMoment(ticket) < ticketMoment(first)) first = ticket;
  }
  return first;
}

export function ticketTypeLabel(ticket: TicketSignal): string {
  return ticket.typeLabel || 'Заявка';
}
