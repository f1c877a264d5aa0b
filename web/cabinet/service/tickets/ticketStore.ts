// The company's tickets in memory: restored from the account's cache at once, then kept current by an
// incremental sync, live events and polling. Tickets created here and not yet accepted by the Service
// API are held as local tickets until a sync or the creation's answer confirms them.
import type { SessionCache, SessionSource } from '../../../core/auth/sessionCache';
import { persistedSessionKey } from '../../../core/auth/sessionCache';
import { createStore, type ReadableStore } from '../../../core/store/createStore';
import { mergeTickets } from './mergeTickets';
import type { Ticket } from './ticketRecord';
import type { SyncPage } from './ticketsApi';

export type LocalState = { state: 'sending' } | { state: 'failed'; error: string };

export interface TicketStoreState {
  list: Ticket[];
  /** An id present here is a local ticket. */
  local: Record<string, LocalState>;
  /** A list has been restored or synced. */
  ready: boolean;
  /** The last sync error; empty after a successful sync. */
  error: string;
  syncedAt: number | null;
}

/** The cached value of an account. */
export interface TicketsCacheEntry {
  list: Ticket[];
  cursor: string | null;
  cursorAt: number;
}

export interface TicketLiveSource {
  /** Every "resource_changed" for tickets; starts the live channel. */
  onTicketsChanged(handler: () => void): () => void;
  onConnection(listener: (connected: boolean) => void): () => void;
  onWake(listener: () => void): () => void;
}

export interface TicketStoreDeps {
  sync(since: string | null, sinceId: string | null): Promise<SyncPage>;
  cache: Pick<SessionCache, 'read' | 'write' | 'watch'>;
  session: SessionSource;
  capabilities: ReadableStore<{ ready: boolean; perms: readonly string[] }>;
  live: TicketLiveSource;
  now?: () => number;
}

export const cacheName = 'tickets';
export const listRight = 'tickets.list';
export const syncFailedText = 'Не удалось загрузить заявки.';
/** A cursor older than this is not trusted: the next run fetches everything. */
export const cursorLifetimeMs = 86_400_000;
export const maxSyncPages = 20;
export const pollMs = 15_000;
export const cacheWriteDelayMs = 3_000;
export const liveSyncDelayMs = 300;

const emptyState = (): TicketStoreState => ({ list: [], local: {}, ready: false, error: '', syncedAt: null });

export const syncBackoffMs = (failures: number) => Math.min(1000 * 2 ** failures, 60_000);

export function createTicketStore(deps: TicketStoreDeps) {
  const now = deps.now ?? Date.now;
  const store = createStore<TicketStoreState>(emptyState());

  let started = false;
  let session: string | null = null;
  let cursor: string | null = null;
  let cursorAt = 0;
  let generation = 0;
  let failures = 0;
  let lastStart = 0;
  let syncTimer: ReturnType<typeof setTimeout> | null = null;
  let cacheTimer: ReturnType<typeof setTimeout> | null = null;
  let cacheSession: string | null = null;
  let inFlight = false;
  let rerun = false;
  const changedListeners = new Set<() => void>();
  const sessionListeners = new Set<(session: string | null) => void>();
  const confirmedListeners = new Set<(ids: string[]) => void>();

  const canList = () => {
    const caps = deps.capabilities.getState();
    return caps.ready && caps.perms.includes(listRight);
  };

  function callEach<A extends unknown[]>(listeners: Set<(...args: A) => void>, ...args: A) {
    for (const listener of [...listeners]) {
      try {
        listener(...args);
      } catch (error) {
        console.error('ticket store listener', error);
      }
    }
  }

  // Sync

  function clearSyncTimer() {
    if (syncTimer !== null) clearTimeout(syncTimer);
    syncTimer = null;
  }

  /** Coalesced: one timer, and while a run is in flight only a note to run again. */
  function requestSync(delayMs = 0) {
    if (!started) return;
    if (inFlight) {
      rerun = true;
      return;
    }
    clearSyncTimer();
    syncTimer = setTimeout(() => {
      syncTimer = null;
      void runSync();
    }, delayMs);
  }

  async function fetchPages(since: string | null) {
    const tickets: Ticket[] = [];
    const deletedIds: string[] = [];
    let serverTime = since;
    let sinceId: string | null = null;
    let truncated = false;
    for (let page = 0; page < maxSyncPages; page++) {
      const answer = await deps.sync(serverTime, serverTime ? sinceId : null);
      tickets.push(...answer.tickets);
      deletedIds.push(...answer.deletedIds);
      serverTime = answer.serverTime ?? serverTime;
      sinceId = answer.nextSinceId;
      truncated = answer.truncated;
      if (!truncated) break;
    }
    return { tickets, deletedIds, serverTime, truncated };
  }

  async function runSync(): Promise<void> {
    if (inFlight || session === null || !canList()) return;
    inFlight = true;
    lastStart = now();
    const runGeneration = generation;
    const since = cursor !== null && now() - cursorAt < cursorLifetimeMs ? cursor : null;
    try {
      const result = await fetchPages(since);
      if (runGeneration !== generation) return;
      const state = store.getState();
      const local = { ...state.local };
      const confirmed: string[] = [];
      for (const ticket of result.tickets) {
        if (local[ticket.id]) {
          delete local[ticket.id];
          confirmed.push(ticket.id);
        }
      }
      let list: Ticket[];
      if (since !== null) {
        const gone = new Set(confirmed);
        const base = gone.size > 0 ? state.list.filter((t) => !gone.has(t.id)) : state.list;
        list = mergeTickets(base, result.tickets, result.deletedIds);
      } else {
        // Everything the server no longer returns is gone; only the still-local tickets stay.
        list = mergeTickets(
          state.list.filter((t) => local[t.id]),
          result.tickets,
        );
      }
      cursor = result.serverTime;
      cursorAt = now();
      failures = 0;
      store.setState({
        list,
        local: confirmed.length > 0 ? local : state.local,
        ready: true,
        error: '',
        syncedAt: now(),
      });
      scheduleCacheWrite();
      if (confirmed.length > 0) callEach(confirmedListeners, confirmed);
      if (result.truncated) rerun = true;
    } catch (error) {
      if (runGeneration !== generation) return;
      failures++;
      const text = error instanceof Error && error.message ? error.message : syncFailedText;
      store.setState({ error: text });
      clearSyncTimer();
      syncTimer = setTimeout(() => {
        syncTimer = null;
        void runSync();
      }, syncBackoffMs(failures));
    } finally {
      inFlight = false;
      if (rerun) {
        rerun = false;
        requestSync(0);
      }
    }
  }

  // Cache

  function cacheEntry(state: TicketStoreState): TicketsCacheEntry {
    return { list: state.list.filter((t) => !state.local[t.id]), cursor, cursorAt };
  }

  function writeCache() {
    if (cacheTimer !== null) clearTimeout(cacheTimer);
    cacheTimer = null;
    const captured = cacheSession;
    cacheSession = null;
    const state = store.getState();
    if (captured === null || captured !== persistedSessionKey(deps.session.snapshot()) || !state.ready)
      return;
    void deps.cache.write(captured, cacheName, cacheEntry(state));
  }

  function scheduleCacheWrite() {
    cacheSession = persistedSessionKey(deps.session.snapshot());
    if (cacheTimer !== null) clearTimeout(cacheTimer);
    cacheTimer = setTimeout(writeCache, cacheWriteDelayMs);
  }

  const flushCacheWrite = () => {
    if (cacheTimer !== null) writeCache();
  };

  // Session

  function onSession(next: string | null) {
    generation++;
    const sessionGeneration = generation;
    session = next;
    cursor = null;
    cursorAt = 0;
    failures = 0;
    clearSyncTimer();
    if (cacheTimer !== null) clearTimeout(cacheTimer);
    cacheTimer = null;
    cacheSession = null;
    store.setState(emptyState());
    callEach(sessionListeners, next);
    if (next === null) return;
    void deps.cache.read(next, cacheName).then((value) => {
      if (sessionGeneration !== generation) return;
      const entry = value as Partial<TicketsCacheEntry> | undefined;
      if (entry && Array.isArray(entry.list)) {
        cursor = typeof entry.cursor === 'string' ? entry.cursor : null;
        cursorAt = typeof entry.cursorAt === 'number' ? entry.cursorAt : 0;
        const state = store.getState();
        // The cache holds only tickets the server had, so a local one found there is confirmed.
        const cachedIds = new Set(entry.list.map((t) => t.id));
        const confirmed = Object.keys(state.local).filter((id) => cachedIds.has(id));
        const local = { ...state.local };
        for (const id of confirmed) delete local[id];
        const localTickets = state.list.filter((t) => local[t.id]);
        store.setState({ list: mergeTickets(entry.list, localTickets), local, ready: true });
        if (confirmed.length > 0) callEach(confirmedListeners, confirmed);
      }
      requestSync(0);
    });
  }

  // Triggers

  const isVisible = () => typeof document === 'undefined' || document.visibilityState !== 'hidden';
  const quietLongEnough = () => now() - lastStart >= pollMs;

  function start() {
    if (started) return;
    started = true;
    let couldList = canList();
    deps.capabilities.subscribe(() => {
      const can = canList();
      if (can && !couldList) requestSync(0);
      couldList = can;
    });
    deps.live.onTicketsChanged(() => {
      requestSync(liveSyncDelayMs);
      callEach(changedListeners);
    });
    deps.live.onConnection((connected) => {
      if (connected) requestSync(0);
    });
    deps.live.onWake(() => requestSync(0));
    if (typeof window !== 'undefined') {
      window.addEventListener('online', () => requestSync(0));
      document.addEventListener('visibilitychange', () => {
        if (!isVisible()) flushCacheWrite();
        else if (quietLongEnough()) requestSync(0);
      });
      window.addEventListener('pagehide', flushCacheWrite);
      setInterval(() => {
        if (isVisible() && quietLongEnough() && syncTimer === null) requestSync(0);
      }, pollMs);
    }
    deps.cache.watch(deps.session, onSession);
  }

  // Changes from elsewhere

  function setList(list: Ticket[], local?: Record<string, LocalState>) {
    const state = store.getState();
    if (list === state.list && (local === undefined || local === state.local)) return;
    store.setState(local === undefined ? { list } : { list, local });
    scheduleCacheWrite();
  }

  /** A ticket received elsewhere (an answer, the details screen). */
  function upsert(ticket: Ticket) {
    const state = store.getState();
    if (ticket.status === 'proposed') {
      if (state.list.some((t) => t.id === ticket.id)) setList(state.list.filter((t) => t.id !== ticket.id));
      return;
    }
    setList(mergeTickets(state.list, [ticket]));
  }

  function removeIds(ids: readonly string[]) {
    const state = store.getState();
    const gone = new Set(ids);
    const local = { ...state.local };
    for (const id of ids) delete local[id];
    setList(
      state.list.some((t) => gone.has(t.id)) ? state.list.filter((t) => !gone.has(t.id)) : state.list,
      local,
    );
  }

  function addLocal(ticket: Ticket, localState: LocalState) {
    const state = store.getState();
    const list = state.list.some((t) => t.id === ticket.id)
      ? state.list.map((t) => (t.id === ticket.id ? ticket : t))
      : [...state.list, ticket];
    setList(list, { ...state.local, [ticket.id]: localState });
  }

  function setLocalState(id: string, localState: LocalState) {
    const state = store.getState();
    if (!state.local[id]) return;
    store.setState({ local: { ...state.local, [id]: localState } });
  }

  /** The Service API's ticket in place of the local one; an already confirmed id is merged instead. */
  function confirm(localId: string, ticket: Ticket) {
    const state = store.getState();
    const wasLocal = Boolean(state.local[localId]);
    const local = { ...state.local };
    delete local[localId];
    delete local[ticket.id];
    let list: Ticket[];
    if (wasLocal) {
      // In the local ticket's place, so the list does not jump.
      const rest = state.list.filter((t) => t.id !== ticket.id || t.id === localId);
      list = rest.some((t) => t.id === localId)
        ? rest.map((t) => (t.id === localId ? ticket : t))
        : [...rest, ticket];
    } else {
      list = mergeTickets(state.list, [ticket]);
    }
    setList(list, local);
  }

  const on =
    <L>(set: Set<L>) =>
    (listener: L) => {
      set.add(listener);
      return () => {
        set.delete(listener);
      };
    };

  return {
    getState: store.getState,
    subscribe: store.subscribe,
    start,
    /** The retry of the screens: starts if needed and syncs now. */
    startAndSync() {
      start();
      requestSync(0);
    },
    requestSync,
    upsert,
    removeIds,
    addLocal,
    setLocalState,
    confirm,
    isLocal: (id: string) => Boolean(store.getState().local[id]),
    /** Called on every live change of tickets. */
    onTicketsChanged: on(changedListeners),
    /** Called with the new account on every switch (null when signed out). */
    onSessionChanged: on(sessionListeners),
    /** Called with local ids that a sync or the cache showed the server has. */
    onConfirmed: on(confirmedListeners),
    /** The account the store serves now. */
    session: () => session,
  };
}

export type TicketStore = ReturnType<typeof createTicketStore>;
