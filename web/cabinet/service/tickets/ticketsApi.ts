// The calls on tickets. Every ticket that comes back is normalised.
import { api, apiRequest, downloadFile, idempotencyHeaders, type Query } from '../../../core/api';
import { normalizeTicket, normalizeTickets, type Ticket, type TicketPayload } from './ticketRecord';

export interface TicketPage {
  items: Ticket[];
  nextCursor: string | null;
}

export interface SyncPage {
  tickets: Ticket[];
  deletedIds: string[];
  serverTime: string | null;
  nextSinceId: string | null;
  truncated: boolean;
}

/** Writable fields of a change plus the two request-only ones. */
export interface TicketPatch extends Partial<
  Pick<
    Ticket,
    | 'objectId'
    | 'objectName'
    | 'liftId'
    | 'liftName'
    | 'description'
    | 'ticketType'
    | 'assignedMechanicId'
    | 'assignedMechanicName'
    | 'eventTime'
    | 'resolutionTime'
    | 'status'
    | 'completionReport'
    | 'completionReportMediaUrls'
  >
> {
  /** The Service API records a timeline event with this title. */
  timelineEventTitle?: string;
  /** The `updatedAt` the change was computed from; a ticket that moved on refuses it with 409. */
  expectedUpdatedAt?: string;
}

/** Where paging over all tickets starts: before any real moment. */
export const listAllStart = '2999-01-01T00:00:00Z';

const ticketPath = (id: string) => `/tickets/${encodeURIComponent(id)}`;

function readPage(answer: unknown): TicketPage {
  if (Array.isArray(answer)) return { items: normalizeTickets(answer), nextCursor: null };
  const page = (answer ?? {}) as { items?: unknown; nextCursor?: unknown };
  const cursor = page.nextCursor;
  return {
    items: normalizeTickets(page.items),
    nextCursor: typeof cursor === 'string' && cursor !== '' ? cursor : null,
  };
}

export function readSyncPage(answer: unknown): SyncPage {
  const page = (answer ?? {}) as Record<string, unknown>;
  const text = (value: unknown) =>
    value === undefined || value === null || value === '' ? null : String(value);
  return {
    tickets: normalizeTickets(page.tickets),
    deletedIds: Array.isArray(page.deletedIds) ? page.deletedIds.map(String) : [],
    serverTime: text(page.serverTime),
    nextSinceId: text(page.nextSinceId),
    truncated: page.truncated === true,
  };
}

export const ticketsApi = {
  list: async (query?: Query): Promise<TicketPage> => readPage(await api.get('/tickets', query)),

  /** Every page from the newest back, until a page is empty, has no cursor, or `maxPages` is reached. */
  async listAll(maxPages = 50): Promise<Ticket[]> {
    const all: Ticket[] = [];
    let before: string | null = listAllStart;
    for (let page = 0; page < maxPages && before; page++) {
      const { items, nextCursor } = await ticketsApi.list({ limit: 100, before });
      if (items.length === 0) break;
      all.push(...items);
      before = nextCursor;
    }
    return all;
  },

  proposed: async (): Promise<Ticket[]> => normalizeTickets(await api.get('/tickets/proposed')),
  nextShortId: () => api.get<unknown>('/tickets/next-short-id'),
  get: async (id: string): Promise<Ticket> => normalizeTicket(await api.get(ticketPath(id))),
  create: async (body: TicketPayload): Promise<Ticket> => normalizeTicket(await api.post('/tickets', body)),

  /** A creation that can be repeated after a lost answer: the id is the idempotency key. */
  createWithId: async (id: string, body: TicketPayload): Promise<Ticket> =>
    normalizeTicket(
      await apiRequest('/tickets', {
        method: 'POST',
        body: { ...body, id },
        headers: idempotencyHeaders(id),
      }),
    ),

  /** `sinceId` is sent only together with `since`. */
  sync: async (since?: string | null, sinceId?: string | null): Promise<SyncPage> =>
    readSyncPage(
      await api.get('/tickets/sync', since ? { since, sinceId: sinceId ?? undefined } : undefined),
    ),

  update: async (id: string, patch: TicketPatch): Promise<Ticket> =>
    normalizeTicket(await api.patch(ticketPath(id), patch)),
  /** `keepalive`: sent while the page unloads, so the request outlives it. */
  remove: async (id: string, options: { keepalive?: boolean } = {}): Promise<void> => {
    await apiRequest(ticketPath(id), { method: 'DELETE', keepalive: options.keepalive });
  },
  quickAction: async (id: string, action: 'approve' | 'reject'): Promise<void> => {
    await api.post(`${ticketPath(id)}/quick-action`, { action });
  },
  journalCount: (query: { kind?: string; from?: string; to?: string; objectId?: string }) =>
    api.get<unknown>('/tickets/journal/count', query),
  exportJournal: (body: unknown, filename?: string) => downloadFile('/tickets/export', { body, filename }),
};

export type TicketsApi = typeof ticketsApi;
