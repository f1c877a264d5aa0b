// The queue of proposed tickets (from residents, QR codes, calls) waiting for review. Loaded while a
// screen uses it: at once, every 15 s while the page is visible, after live changes of tickets and
// on reconnection. Tickets being approved or rejected are hidden from every result until the
// Service API stops returning them.
import { createStore } from '../../../../core/store/createStore';
import type { Ticket } from '../ticketRecord';

export const queuePollMs = 15_000;
export const queueLiveDelayMs = 300;
export const queueFailedText = 'Не удалось загрузить очередь.';

export interface ProposedQueueState {
  tickets: Ticket[];
  ready: boolean;
  loading: boolean;
  error: string;
  loadedAt: number | null;
}

export interface ProposedQueueDeps {
  load(): Promise<Ticket[]>;
  /** Called with the new account on every switch. */
  onSessionChanged(listener: () => void): () => void;
  /** Every live change of tickets. */
  onTicketsChanged(listener: () => void): () => void;
  onConnection(listener: (connected: boolean) => void): () => void;
  onWake(listener: () => void): () => void;
  isVisible(): boolean;
  onVisible(listener: () => void): () => void;
  now?: () => number;
}

const emptyState = (): ProposedQueueState => ({
  tickets: [],
  ready: false,
  loading: false,
  error: '',
  loadedAt: null,
});

export function createProposedQueue(deps: ProposedQueueDeps) {
  const now = deps.now ?? Date.now;
  const store = createStore<ProposedQueueState>(emptyState());
  let users = 0;
  let generation = 0;
  let inFlight = false;
  let again = false;
  /** The last answer, before hiding. */
  let loaded: Ticket[] = [];
  const hidden = new Set<string>();
  /** Put back at the top by a restore, until the next answer. */
  let restored: Ticket[] = [];
  let poll: ReturnType<typeof setInterval> | null = null;
  let liveTimer: ReturnType<typeof setTimeout> | null = null;
  let unwire: (() => void)[] = [];

  function publish() {
    const shown = new Set<string>();
    const tickets: Ticket[] = [];
    for (const ticket of [...restored, ...loaded]) {
      if (hidden.has(ticket.id) || shown.has(ticket.id)) continue;
      shown.add(ticket.id);
      tickets.push(ticket);
    }
    store.setState({ tickets });
  }

  /** Loads never overlap: a request during a load runs once after it. */
  async function load(): Promise<void> {
    if (users === 0) return;
    if (inFlight) {
      again = true;
      return;
    }
    inFlight = true;
    const started = generation;
    store.setState({ loading: true });
    try {
      const answer = await deps.load();
      if (started !== generation) return;
      loaded = answer;
      restored = [];
      const present = new Set(answer.map((t) => t.id));
      for (const id of [...hidden]) if (!present.has(id)) hidden.delete(id);
      publish();
      store.setState({ ready: true, error: '', loadedAt: now() });
    } catch (error) {
      if (started !== generation) return;
      store.setState({ error: error instanceof Error && error.message ? error.message : queueFailedText });
    } finally {
      if (started === generation) store.setState({ loading: false });
      inFlight = false;
      if (again) {
        again = false;
        void load();
      }
    }
  }

  function loadSoon() {
    if (liveTimer !== null) clearTimeout(liveTimer);
    liveTimer = setTimeout(() => {
      liveTimer = null;
      void load();
    }, queueLiveDelayMs);
  }

  function reset() {
    // A load of the previous account still in flight is dropped when it ends; this one runs after it.
    generation++;
    loaded = [];
    restored = [];
    hidden.clear();
    store.setState(emptyState());
    void load();
  }

  function wire() {
    unwire = [
      deps.onSessionChanged(reset),
      deps.onTicketsChanged(loadSoon),
      deps.onConnection((connected) => {
        if (connected) void load();
      }),
      deps.onWake(() => void load()),
      deps.onVisible(() => void load()),
    ];
    poll = setInterval(() => {
      if (deps.isVisible()) void load();
    }, queuePollMs);
  }

  function unwireAll() {
    for (const off of unwire) off();
    unwire = [];
    if (poll !== null) clearInterval(poll);
    poll = null;
    if (liveTimer !== null) clearTimeout(liveTimer);
    liveTimer = null;
  }

  return {
    getState: store.getState,
    subscribe: store.subscribe,
    /** A screen starts using the queue; the returned function ends that use. */
    use(): () => void {
      users++;
      if (users === 1) {
        wire();
        void load();
      }
      let released = false;
      return () => {
        if (released) return;
        released = true;
        users--;
        if (users === 0) unwireAll();
      };
    },
    retry: () => void load(),
    /** Takes tickets out of the visible queue at once (they are being approved or rejected). */
    hide(ids: readonly string[]) {
      for (const id of ids) hidden.add(id);
      publish();
    },
    /** Puts a ticket back at the top of the queue (its approval or rejection did not happen). */
    restore(ticket: Ticket) {
      hidden.delete(ticket.id);
      restored = [ticket, ...restored.filter((t) => t.id !== ticket.id)];
      publish();
    },
  };
}

export type ProposedQueue = ReturnType<typeof createProposedQueue>;
