// The ticket as the Service API returns it and as every ticket screen reads it.

export type TicketStatus = 'proposed' | 'new' | 'in_progress' | 'waiting' | 'completed' | 'archived';
export type FieldStage = 'accepted' | 'enRoute' | 'onSite';

export interface TimelineEvent {
  id: string;
  type: string;
  title?: string | null;
  timestamp: string;
  actor?: unknown;
}

export interface Ticket {
  id: string;
  /** Empty while the ticket exists only in this client. */
  shortId: string;
  objectId?: string | null;
  objectName?: string | null;
  liftId?: string | null;
  liftName?: string | null;
  liftNumber?: string | null;
  entrance?: string | null;
  description: string;
  ticketType: string;
  /** One of `TicketStatus`; kept as a string since older servers may send other values. */
  status: string;
  fieldStage?: FieldStage | string | null;
  eventTime?: string | null;
  resolutionTime?: string | null;
  evacuatedAt?: string | null;
  createdAt: string;
  updatedAt: string;
  acceptedAt?: string | null;
  enRouteAt?: string | null;
  arrivedAt?: string | null;
  enRouteEtaAt?: string | null;
  creatorId?: string | null;
  creatorName?: string | null;
  source: string;
  sourceRecordingId?: string | null;
  assignedMechanicId?: string | null;
  assignedMechanicName?: string | null;
  completionReport?: string | null;
  completionReportMediaUrls: string[];
  photos: string[];
  timeline: TimelineEvent[];
  chatId?: string | null;
}

/** The body of a creation: what the form collects. */
export interface TicketPayload {
  objectId?: string | null;
  objectName?: string | null;
  liftId?: string | null;
  liftName?: string | null;
  liftNumber?: string | null;
  entrance?: string | null;
  description: string;
  ticketType: string;
  assignedMechanicId?: string | null;
  assignedMechanicName?: string | null;
  eventTime?: string | null;
}

const stringOrNull = (value: unknown): string | null =>
  value === undefined || value === null || value === '' ? null : String(value);

const list = <T>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);

/**
 * Every ticket that arrives from any ticket call passes here: the older `inProgress` status is
 * rewritten, ids that may come as numbers become strings (the client compares them as strings),
 * and the lists every screen iterates are always lists.
 */
export function normalizeTicket(value: unknown): Ticket {
  const raw = (typeof value === 'object' && value !== null ? value : {}) as Record<string, unknown>;
  return {
    ...(raw as unknown as Ticket),
    id: String(raw.id ?? ''),
    shortId: raw.shortId === undefined || raw.shortId === null ? '' : String(raw.shortId),
    description: typeof raw.description === 'string' ? raw.description : '',
    ticketType: typeof raw.ticketType === 'string' ? raw.ticketType : '',
    status: raw.status === 'inProgress' ? 'in_progress' : String(raw.status ?? ''),
    source: typeof raw.source === 'string' ? raw.source : '',
    createdAt: typeof raw.createdAt === 'string' ? raw.createdAt : '',
    updatedAt: typeof raw.updatedAt === 'string' ? raw.updatedAt : '',
    creatorId: stringOrNull(raw.creatorId),
    assignedMechanicId: stringOrNull(raw.assignedMechanicId),
    completionReportMediaUrls: list<string>(raw.completionReportMediaUrls),
    photos: list<string>(raw.photos),
    timeline: list<TimelineEvent>(raw.timeline),
  };
}

/** Tickets of an answer that should be a list; anything else counts as none. */
export function normalizeTickets(value: unknown): Ticket[] {
  return Array.isArray(value) ? value.map(normalizeTicket) : [];
}
