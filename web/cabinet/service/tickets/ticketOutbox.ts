// Tickets created in this client and not yet accepted by the Service API, kept in local storage per
// account and sent with their own id as the idempotency key, so a repeat after a lost answer can
// never create a second ticket. Several tabs of one account share the stored list.
import { NetError } from '../../../core/api/errors';
import type { Ticket, TicketPayload } from './ticketRecord';
import type { LocalState, TicketStore } from './ticketStore';

export type OutboxState = 'queued' | 'sending' | 'failed';

export interface OutboxEntry {
  id: string;
  payload: TicketPayload;
  preview: Ticket;
  state: OutboxState;
  /** 5xx answers so far. */
  serverErrors: number;
  /** Failures without an answer, time-outs and rate limits so far. */
  waits: number;
  error?: string;
  /** 0 when no answer arrived. */
  failureStatus?: number;
}

export interface OutboxStorage {
  get(key: string): string | null;
  set(key: string, value: string): boolean;
  remove(key: string): void;
  /** Calls back with a key another tab changed. */
  onChange(listener: (key: string | null) => void): () => void;
}

export interface OutboxUser {
  id?: string | number | null;
  name?: string | null;
}

export interface TicketOutboxDeps {
  store: Pick<
    TicketStore,
    'addLocal' | 'setLocalState' | 'confirm' | 'removeIds' | 'isLocal' | 'onSessionChanged' | 'onConfirmed'
  >;
  createWithId(id: string, payload: TicketPayload): Promise<Ticket>;
  storage: OutboxStorage;
  /** The tab's account when it is a saved one, else null. */
  persistedSession(): string | null;
  /** Registers the flush on the browser coming online and the live channel connecting. */
  onReconnect(flush: () => void): void;
  newId(): string;
  now?: () => number;
}

export const outboxKeyPrefix = 'velmo-tickets-outbox';
export const outboxKey = (session: string) => `${outboxKeyPrefix}:${session}`;
export const createFailedText = 'Не удалось создать заявку.';
export const unsentText = 'Не отправлено.';
export const notEditableText = 'Сначала проверьте результат отправки заявки.';
/** A ticket fails at this many 5xx answers in a row. */
export const serverErrorLimit = 3;
export const progressWriteDelayMs = 100;

export const outboxBackoffMs = (count: number) => Math.min(1000 * 2 ** count, 60_000);

const isEntry = (value: unknown): value is OutboxEntry => {
  const entry = value as Partial<OutboxEntry> | null;
  return (
    typeof entry === 'object' &&
    entry !== null &&
    typeof entry.id === 'string' &&
    typeof entry.payload === 'object' &&
    entry.payload !== null &&
    typeof entry.preview === 'object' &&
    entry.preview !== null
  );
};

function parseEntries(text: string | null): OutboxEntry[] {
  if (!text) return [];
  try {
    const value = JSON.parse(text) as unknown;
    return Array.isArray(value) ? value.filter(isEntry) : [];
  } catch {
    return [];
  }
}

const statusOf = (error: unknown): number =>
  error instanceof NetError
    ? error.status
    : typeof (error as { status?: unknown })?.status === 'number'
      ? (error as { status: number }).status
      : 0;

/** The ticket shown until the Service API confirms it. */
export function previewTicket(id: string, payload: TicketPayload, user: OutboxUser, at: string): Ticket {
  const value = (v: string | null | undefined) => v ?? null;
  return {
    id,
    shortId: '',
    objectId: value(payload.objectId),
    objectName: value(payload.objectName),
    liftId: value(payload.liftId),
    liftName: value(payload.liftName),
    liftNumber: value(payload.liftNumber),
    entrance: value(payload.entrance),
    description: payload.description ?? '',
    ticketType: payload.ticketType,
    eventTime: value(payload.eventTime),
    assignedMechanicId: value(payload.assignedMechanicId),
    assignedMechanicName: value(payload.assignedMechanicName),
    creatorId: user.id === undefined || user.id === null ? null : String(user.id),
    creatorName: user.name ?? null,
    status: 'new',
    createdAt: at,
    updatedAt: at,
    photos: [],
    timeline: [],
    completionReportMediaUrls: [],
    source: 'manual',
  };
}

export function createTicketOutbox(deps: TicketOutboxDeps) {
  const now = deps.now ?? Date.now;
  const { store } = deps;
  /** In the order they were queued. */
  let entries = new Map<string, OutboxEntry>();
  /** Ids this tab dropped; a stored copy another tab has not yet let go of is not adopted again. */
  let dropped = new Set<string>();
  let loadedFor: string | null = null;
  /** Raised on every load: answers to sends of an earlier load are ignored. */
  let loadGeneration = 0;
  let backoffTimer: ReturnType<typeof setTimeout> | null = null;
  /** Entries whose POST this tab has in flight. */
  const sendingHere = new Set<string>();

  const localStateOf = (entry: OutboxEntry): LocalState =>
    entry.state === 'failed' ? { state: 'failed', error: entry.error || unsentText } : { state: 'sending' };

  function set(entry: OutboxEntry) {
    entries.set(entry.id, entry);
  }

  function drop(id: string) {
    entries.delete(id);
    dropped.add(id);
  }

  /** Takes over an entry another tab stored; its sends stay that tab's. */
  function adopt(entry: OutboxEntry) {
    set(entry);
    store.addLocal(entry.preview, localStateOf(entry));
  }

  let persistSoon = false;
  let persistTimer: ReturnType<typeof setTimeout> | null = null;
  const persistPending = () => persistSoon || persistTimer !== null;

  /**
   * What the person did (queue, retry, fix, discard) is written before the task ends; the progress of
   * sends is written a moment later, so a thousand answers cost a few writes, not a thousand. A lost
   * progress write only means a repeat, which the id makes harmless.
   */
  function persist(urgent = true) {
    if (urgent) {
      if (persistSoon) return;
      persistSoon = true;
      queueMicrotask(persistNow);
    } else if (persistTimer === null) {
      persistTimer = setTimeout(persistNow, progressWriteDelayMs);
    }
  }

  /** Stored list merged with this tab's: re-read first, so another tab's new entries survive. */
  function persistNow() {
    persistSoon = false;
    if (persistTimer !== null) clearTimeout(persistTimer);
    persistTimer = null;
    if (loadedFor === null || loadedFor !== deps.persistedSession()) return;
    const key = outboxKey(loadedFor);
    for (const entry of parseEntries(deps.storage.get(key))) {
      if (!entries.has(entry.id) && !dropped.has(entry.id)) adopt(entry);
    }
    if (entries.size === 0) deps.storage.remove(key);
    else deps.storage.set(key, JSON.stringify([...entries.values()]));
  }

  function load(session: string | null) {
    loadGeneration++;
    persistNow();
    cancelBackoff();
    entries = new Map();
    dropped = new Set();
    loadedFor = session;
    if (session === null) return;
    for (const stored of parseEntries(deps.storage.get(outboxKey(session)))) {
      // A send cut off by a reload or a switch is sent again under the same id.
      const entry = stored.state === 'sending' ? { ...stored, state: 'queued' as const } : stored;
      set(entry);
      store.addLocal(entry.preview, localStateOf(entry));
    }
    flush();
  }

  function cancelBackoff() {
    if (backoffTimer !== null) clearTimeout(backoffTimer);
    backoffTimer = null;
  }

  function scheduleFlush(delayMs: number) {
    cancelBackoff();
    backoffTimer = setTimeout(() => {
      backoffTimer = null;
      flush();
    }, delayMs);
  }

  function flush() {
    cancelBackoff();
    for (const entry of [...entries.values()]) if (entry.state === 'queued') void send(entry.id);
  }

  async function send(id: string): Promise<void> {
    const entry = entries.get(id);
    if (!entry || entry.state !== 'queued') return;
    if (!store.isLocal(id)) {
      // Deleted by the user, or a sync already brought the server's copy.
      drop(id);
      persist(false);
      return;
    }
    set({ ...entry, state: 'sending' });
    persist(false);
    const generation = loadGeneration;
    let ticket: Ticket;
    sendingHere.add(id);
    try {
      ticket = await deps.createWithId(id, entry.payload);
    } catch (error) {
      sendingHere.delete(id);
      const current = entries.get(id);
      if (generation !== loadGeneration || !current) return;
      fail(current, statusOf(error), error);
      return;
    }
    sendingHere.delete(id);
    if (generation !== loadGeneration) return;
    drop(id);
    persist(false);
    store.confirm(id, ticket);
  }

  function fail(entry: OutboxEntry, status: number, error: unknown) {
    if (status === 0 || status === 408 || status === 429) {
      const waits = entry.waits + 1;
      set({ ...entry, state: 'queued', waits });
      persist(false);
      scheduleFlush(outboxBackoffMs(waits));
    } else if (status >= 500 && entry.serverErrors + 1 < serverErrorLimit) {
      const serverErrors = entry.serverErrors + 1;
      set({ ...entry, state: 'queued', serverErrors });
      persist(false);
      scheduleFlush(outboxBackoffMs(serverErrors));
    } else {
      const text = error instanceof Error && error.message ? error.message : createFailedText;
      set({ ...entry, state: 'failed', error: text, failureStatus: status });
      persist(false);
      store.setLocalState(entry.id, { state: 'failed', error: text });
    }
  }

  /** Back to queued with clean counters, shown as sending, sent now. */
  function requeue(entry: OutboxEntry) {
    const fresh: OutboxEntry = { ...entry, state: 'queued', serverErrors: 0, waits: 0 };
    delete fresh.error;
    delete fresh.failureStatus;
    set(fresh);
    persist();
    store.addLocal(fresh.preview, { state: 'sending' });
    void send(fresh.id);
  }

  const editable = (entry: OutboxEntry | undefined) =>
    entry?.state === 'failed' && (entry.failureStatus === 400 || entry.failureStatus === 422);

  /** Another tab changed the stored list: adopt its new entries, let go of those it removed. */
  function onStorage(key: string | null) {
    if (loadedFor === null || key !== outboxKey(loadedFor)) return;
    // The event's value may be older than what is stored by now, and this tab's own change may be
    // waiting to be written: write it, then read what is there.
    if (persistPending()) persistNow();
    const stored = new Map(parseEntries(deps.storage.get(key)).map((e) => [e.id, e]));
    for (const entry of stored.values()) {
      const held = entries.get(entry.id);
      if (!held && !dropped.has(entry.id)) adopt(entry);
      // Another tab's send that failed or went back to the queue: show what that tab knows.
      else if (held && !sendingHere.has(entry.id) && held.state !== entry.state) adopt(entry);
    }
    for (const id of [...entries.keys()]) {
      if (stored.has(id)) continue;
      entries.delete(id);
      if (store.isLocal(id)) store.removeIds([id]);
    }
  }

  store.onSessionChanged(() => load(deps.persistedSession()));
  // The server has it: whatever this entry was waiting for is done, and it must not shadow the ticket.
  store.onConfirmed((ids) => {
    let changed = false;
    for (const id of ids) {
      if (entries.has(id)) {
        drop(id);
        changed = true;
      }
    }
    if (changed) persist(false);
  });
  deps.storage.onChange(onStorage);
  if (typeof window !== 'undefined') {
    window.addEventListener('pagehide', () => {
      if (persistPending()) persistNow();
    });
  }
  deps.onReconnect(flush);

  return {
    /** Queues a new ticket and starts sending it; returns its id at once. */
    enqueue(payload: TicketPayload, user: OutboxUser): string {
      if (loadedFor === null) loadedFor = deps.persistedSession();
      const id = deps.newId();
      const preview = previewTicket(id, payload, user, new Date(now()).toISOString());
      set({ id, payload: { ...payload }, preview, state: 'queued', serverErrors: 0, waits: 0 });
      persist();
      store.addLocal(preview, { state: 'sending' });
      void send(id);
      return id;
    },
    retry(id: string) {
      const entry = entries.get(id);
      if (entry?.state === 'failed') requeue(entry);
    },
    /** A copy of the payload when the Service API refused its content (400, 422); else null. */
    editablePayload(id: string): TicketPayload | null {
      const entry = entries.get(id);
      return entry && editable(entry) ? { ...entry.payload } : null;
    },
    resubmit(id: string, payload: TicketPayload) {
      const entry = entries.get(id);
      if (!entry || !editable(entry)) throw new Error(notEditableText);
      const preview: Ticket = {
        ...entry.preview,
        ...previewTicket(
          id,
          payload,
          { id: entry.preview.creatorId, name: entry.preview.creatorName },
          entry.preview.createdAt,
        ),
        updatedAt: new Date(now()).toISOString(),
      };
      requeue({ ...entry, payload: { ...payload }, preview });
    },
    discard(id: string) {
      drop(id);
      persist();
      store.removeIds([id]);
    },
    flush,
    entries: (): OutboxEntry[] => [...entries.values()],
    entry: (id: string): OutboxEntry | undefined => entries.get(id),
  };
}

export type TicketOutbox = ReturnType<typeof createTicketOutbox>;
