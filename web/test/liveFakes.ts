// Browser facilities of the live channel, faked for unit tests: WebSocket, the lock manager and
// broadcast channels. Several channels created in one test behave like tabs of one browser.
import { vi } from 'vitest';
import type { LiveFrame, PollAnswer } from '../core/live/liveTypes';
import { createStore } from '../core/store/createStore';

const abortError = () => new DOMException('The operation was aborted.', 'AbortError');

export class FakeWebSocket {
  static instances: FakeWebSocket[] = [];
  static readonly CONNECTING = 0;
  static readonly OPEN = 1;
  static readonly CLOSED = 3;

  readyState = FakeWebSocket.CONNECTING;
  onopen: ((event: Event) => void) | null = null;
  onmessage: ((event: MessageEvent) => void) | null = null;
  onclose: ((event: CloseEvent) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  /** Frames the client sent, parsed. */
  readonly sent: LiveFrame[] = [];
  closedByClient = false;

  constructor(
    readonly url: string,
    readonly protocols: string[],
  ) {
    FakeWebSocket.instances.push(this);
  }

  static get last(): FakeWebSocket {
    return FakeWebSocket.instances[FakeWebSocket.instances.length - 1];
  }

  /** Sockets the client has not closed and the server has not closed. */
  static live(): FakeWebSocket[] {
    return FakeWebSocket.instances.filter((s) => !s.closedByClient && s.readyState !== FakeWebSocket.CLOSED);
  }

  send(text: string) {
    if (this.readyState !== FakeWebSocket.OPEN) throw new Error('not open');
    this.sent.push(JSON.parse(text) as LiveFrame);
  }

  close() {
    this.closedByClient = true;
    this.readyState = FakeWebSocket.CLOSED;
  }

  // ---- the server's side

  accept() {
    this.readyState = FakeWebSocket.OPEN;
    this.onopen?.(new Event('open'));
  }

  push(frame: LiveFrame | string) {
    const data = typeof frame === 'string' ? frame : JSON.stringify(frame);
    this.onmessage?.(new MessageEvent('message', { data }));
  }

  /** Closes from the server's side (or the network drops it). */
  drop() {
    this.readyState = FakeWebSocket.CLOSED;
    this.onclose?.(new CloseEvent('close'));
  }

  pings(): number[] {
    return this.sent.filter((f) => f.event === 'ping').map((f) => (f.payload as { id: number }).id);
  }

  pongAll() {
    for (const id of this.pings()) this.push({ event: 'pong', payload: { id } });
  }
}

interface Waiter {
  callback: (lock: unknown) => unknown;
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

/** Exclusive locks with a queue per name, cancellation by signal and taking by force. */
export class FakeLockManager {
  private readonly held = new Map<string, Waiter>();
  private readonly queues = new Map<string, Waiter[]>();

  request(
    name: string,
    options: { signal?: AbortSignal; steal?: boolean },
    callback: (lock: unknown) => unknown,
  ): Promise<unknown> {
    return new Promise((resolve, reject) => {
      const waiter: Waiter = { callback, resolve, reject };
      if (options.steal) {
        const holder = this.held.get(name);
        this.held.delete(name);
        holder?.reject(abortError());
        this.grant(name, waiter);
        return;
      }
      if (options.signal?.aborted) {
        reject(abortError());
        return;
      }
      options.signal?.addEventListener('abort', () => {
        const queue = this.queues.get(name) ?? [];
        const at = queue.indexOf(waiter);
        if (at >= 0) {
          queue.splice(at, 1);
          reject(abortError());
        }
      });
      const queue = this.queues.get(name) ?? [];
      queue.push(waiter);
      this.queues.set(name, queue);
      this.pump(name);
    });
  }

  holderCount(name: string) {
    return this.held.has(name) ? 1 : 0;
  }

  private pump(name: string) {
    if (this.held.has(name)) return;
    const next = this.queues.get(name)?.shift();
    if (next) this.grant(name, next);
  }

  private grant(name: string, waiter: Waiter) {
    this.held.set(name, waiter);
    void Promise.resolve()
      .then(() => waiter.callback({ name, mode: 'exclusive' }))
      .then(
        (value) => this.finish(name, waiter, () => waiter.resolve(value)),
        (error: unknown) => this.finish(name, waiter, () => waiter.reject(error)),
      );
  }

  private finish(name: string, waiter: Waiter, settle: () => void) {
    // A stolen lock was already taken from this holder.
    if (this.held.get(name) !== waiter) return;
    this.held.delete(name);
    settle();
    this.pump(name);
  }
}

/** Delivers to every other open channel of the same name, like tabs of one browser. */
export class FakeBroadcastChannel {
  static readonly open = new Set<FakeBroadcastChannel>();
  onmessage: ((event: MessageEvent) => void) | null = null;
  closed = false;

  constructor(readonly name: string) {
    FakeBroadcastChannel.open.add(this);
  }

  postMessage(message: unknown) {
    if (this.closed) throw new DOMException('closed', 'InvalidStateError');
    const copy = structuredClone(message);
    for (const other of FakeBroadcastChannel.open) {
      if (other !== this && other.name === this.name) {
        queueMicrotask(() => {
          if (!other.closed) other.onmessage?.(new MessageEvent('message', { data: copy }));
        });
      }
    }
  }

  close() {
    this.closed = true;
    FakeBroadcastChannel.open.delete(this);
  }
}

/** Puts the fakes in place of the browser's facilities; `locks: false` leaves the lock manager out. */
export function installLiveFakes({ locks = true, broadcast = true } = {}) {
  FakeWebSocket.instances = [];
  FakeBroadcastChannel.open.clear();
  vi.stubGlobal('WebSocket', FakeWebSocket);
  const manager = new FakeLockManager();
  vi.stubGlobal('navigator', Object.assign(Object.create(navigator), { locks: locks ? manager : undefined }));
  vi.stubGlobal('BroadcastChannel', broadcast ? FakeBroadcastChannel : undefined);
  return { locks: manager };
}

/** A session of one account that tests can switch. */
export function fakeSession(userId: string | null = 'u1', company: string | null = 'c1', token = 'tok-1') {
  const store = createStore({
    user: userId === null ? null : { id: userId },
    company,
    accessToken: userId === null ? null : token,
  });
  return {
    snapshot: store.getState,
    subscribe: store.subscribe,
    set(next: { userId?: string | null; company?: string | null; token?: string | null }) {
      const userIdNext = next.userId === undefined ? store.getState().user?.id : next.userId;
      store.setState({
        user: userIdNext === null || userIdNext === undefined ? null : { id: userIdNext },
        company: next.company === undefined ? store.getState().company : next.company,
        accessToken: next.token === undefined ? store.getState().accessToken : next.token,
      });
    },
  };
}

interface HeldPoll {
  query: { pts: number | null; timeout: number; session: string };
  signal?: AbortSignal;
  answer(value: PollAnswer): void;
  fail(error: unknown): void;
  aborted: boolean;
}

/** Long polls that stay open until the test answers them; an abort rejects them. */
export function fakePollApi() {
  const polls: HeldPoll[] = [];
  const poll = vi.fn(
    (query: HeldPoll['query'], signal?: AbortSignal) =>
      new Promise<PollAnswer | undefined>((resolve, reject) => {
        const entry: HeldPoll = { query, signal, answer: resolve, fail: reject, aborted: false };
        polls.push(entry);
        signal?.addEventListener('abort', () => {
          entry.aborted = true;
          reject(abortError());
        });
      }),
  );
  const sendEvent = vi.fn(async (_session: string, _frame: LiveFrame) => ({ events: [] as LiveFrame[] }));
  return {
    poll,
    sendEvent,
    polls,
    get last() {
      return polls[polls.length - 1];
    },
  };
}

/** Lets promise callbacks run without moving the fake clock. */
export async function settle(rounds = 10) {
  for (let i = 0; i < rounds; i++) await Promise.resolve();
}
