import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError, NetError } from '../../../core/api/errors';
import { fakeCache, fakeLive, fakeSession, page, rights, ticket } from './testFixtures';
import type { TicketPayload } from './ticketRecord';
import { createTicketOutbox, notEditableText, outboxKey, type OutboxStorage } from './ticketOutbox';
import type { SyncPage } from './ticketsApi';
import { createTicketStore } from './ticketStore';

const payload: TicketPayload = {
  objectId: 'o1',
  objectName: 'Ленина, 5',
  description: 'Лифт стоит',
  ticketType: 'stopped',
};
const key = outboxKey('u1:c1');

/** One browser's local storage shared by several tabs; each tab hears the others' writes. */
function sharedStorage() {
  const data = new Map<string, string>();
  const tabs = new Set<(key: string | null) => void>();
  // Like the browser: the other tabs hear of a write in a later task.
  const tell = (self: unknown, k: string) =>
    setTimeout(() => tabs.forEach((listener) => listener !== self && listener(k)), 0);
  const tab = (): OutboxStorage => {
    let self: ((key: string | null) => void) | null = null;
    return {
      get: (k) => data.get(k) ?? null,
      set(k, v) {
        data.set(k, v);
        tell(self, k);
        return true;
      },
      remove(k) {
        data.delete(k);
        tell(self, k);
      },
      onChange(listener) {
        self = listener;
        tabs.add(listener);
        return () => tabs.delete(listener);
      },
    };
  };
  const stored = () => JSON.parse(data.get(key) ?? '[]') as { id: string; state: string }[];
  return { data, tab, stored };
}

type Answer = () => Promise<unknown>;
const ok: Answer = () => Promise.resolve();

function openTab(
  storage: OutboxStorage,
  answers: Answer[],
  sync: () => Promise<SyncPage> = async () => page({}),
) {
  const session = fakeSession();
  const store = createTicketStore({
    sync,
    cache: fakeCache(),
    session: session.source,
    capabilities: rights(),
    live: fakeLive().live,
  });
  const posts: string[] = [];
  let n = 0;
  const outbox = createTicketOutbox({
    store,
    storage,
    createWithId: (id, body) => {
      posts.push(`${id}:${body.description}`);
      const answer = answers.shift();
      // Past the given answers the server never answers.
      return (answer ? answer() : new Promise(() => {})).then(() =>
        ticket(id, '2026-03-05T10:00:00.000Z', { shortId: '9' }),
      );
    },
    persistedSession: () => 'u1:c1',
    onReconnect: () => {},
    newId: () => `id-${++n}-${Math.random().toString(36).slice(2, 6)}`,
  });
  store.start();
  return { store, outbox, posts };
}

const offline = () => Promise.reject(new NetError(0, 'нет сети'));
const status = (code: number) => () => Promise.reject(new ApiError(code, `Ошибка ${code}`));

describe('ticket outbox', () => {
  beforeEach(() =>
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] }),
  );
  afterEach(() => vi.useRealTimers());

  it.each([
    // answers in order, end state of the entry, POSTs made, what the list shows
    ['no answer: sent again after 2 s, 4 s and 8 s', [offline, offline, offline], 'sending', 4, 'sending'],
    ['408 and 429 wait like no answer', [status(408), status(429)], 'sending', 3, 'sending'],
    ['two 503s are retried, then the ticket arrives', [status(503), status(503), ok], 'gone', 3, null],
    ['the third 503 fails it', [status(503), status(503), status(503)], 'failed', 3, 'failed'],
    ['422 fails at once', [status(422)], 'failed', 1, 'failed'],
    ['409 fails at once', [status(409)], 'failed', 1, 'failed'],
  ])('%s', async (_, answers, end, postCount, shown) => {
    const storage = sharedStorage();
    const { store, outbox, posts } = openTab(storage.tab(), [...answers]);
    const id = outbox.enqueue(payload, { id: 'u1', name: 'Марина Ковалева' });
    expect(store.getState().local[id]).toEqual({ state: 'sending' });
    await vi.advanceTimersByTimeAsync(0);
    await vi.advanceTimersByTimeAsync(1_999);
    if (postCount > 1) expect(posts).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(2_000 + 4_000 + 8_000);
    expect(posts).toHaveLength(postCount);
    const entry = outbox.entry(id);
    expect(entry?.state ?? 'gone').toBe(end);
    expect(store.getState().local[id]?.state ?? null).toBe(shown);
    expect(storage.stored().map((e) => e.id)).toEqual(end === 'gone' ? [] : [id]);
    if (end === 'gone') expect(store.getState().list.find((t) => t.id === id)?.shortId).toBe('9');
  });

  it('lets only content refusals be fixed, and resends the fix under the same id', async () => {
    const storage = sharedStorage();
    const { outbox, posts, store } = openTab(storage.tab(), [
      status(422),
      status(500),
      status(500),
      status(500),
    ]);
    const id = outbox.enqueue(payload, { id: 'u1' });
    await vi.advanceTimersByTimeAsync(0);
    expect(outbox.editablePayload(id)).toEqual(payload);
    outbox.resubmit(id, { ...payload, description: 'Лифт стоит на 3 этаже' });
    expect(store.getState().list.find((t) => t.id === id)?.description).toBe('Лифт стоит на 3 этаже');
    await vi.advanceTimersByTimeAsync(10_000);
    expect(posts).toEqual([`${id}:Лифт стоит`, ...Array(3).fill(`${id}:Лифт стоит на 3 этаже`)]);
    expect(outbox.entry(id)).toMatchObject({ state: 'failed', failureStatus: 500 });
    expect(outbox.editablePayload(id)).toBeNull();
    expect(() => outbox.resubmit(id, payload)).toThrow(notEditableText);
  });

  it('keeps the entries of two tabs of one account', async () => {
    const storage = sharedStorage();
    const first = openTab(storage.tab(), [offline]);
    const second = openTab(storage.tab(), [offline]);
    const a = first.outbox.enqueue(payload, { id: 'u1' });
    const b = second.outbox.enqueue({ ...payload, description: 'Застряли' }, { id: 'u1' });
    await vi.advanceTimersByTimeAsync(0);
    expect(
      storage
        .stored()
        .map((e) => e.id)
        .sort(),
    ).toEqual([a, b].sort());
    // Each tab shows the other's ticket as well.
    expect(first.store.isLocal(b) && second.store.isLocal(a)).toBe(true);
  });

  it('drops a failed entry once the store confirms its id, so a reload does not shadow the ticket', async () => {
    const storage = sharedStorage();
    let serverHas: string | null = null;
    const sync = async () =>
      page({ tickets: serverHas ? [ticket(serverHas, '2026-03-05T10:00:00.000Z', { shortId: '12' })] : [] });
    const tab = openTab(storage.tab(), [status(503), status(503), status(503)], sync);
    const id = tab.outbox.enqueue(payload, { id: 'u1' });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(tab.outbox.entry(id)?.state).toBe('failed');
    // The last 503 came after the server had in fact stored it.
    serverHas = id;
    tab.store.startAndSync();
    await vi.advanceTimersByTimeAsync(100);
    expect(tab.outbox.entry(id)).toBeUndefined();
    expect(storage.data.has(key)).toBe(false);

    const reloaded = openTab(storage.tab(), [], sync);
    await vi.advanceTimersByTimeAsync(0);
    expect(reloaded.store.getState().local).toEqual({});
    expect(reloaded.store.getState().list.map((t) => t.shortId)).toEqual(['12']);
  });

  it('sends again after a reload an entry that was being sent', async () => {
    const storage = sharedStorage();
    const first = openTab(storage.tab(), [() => new Promise(() => {})]);
    const id = first.outbox.enqueue(payload, { id: 'u1' });
    await vi.advanceTimersByTimeAsync(0);
    expect(storage.stored()).toMatchObject([{ id, state: 'sending' }]);
    const reloaded = openTab(storage.tab(), [ok]);
    await vi.advanceTimersByTimeAsync(0);
    expect(reloaded.posts).toEqual([`${id}:Лифт стоит`]);
    expect(reloaded.outbox.entries()).toEqual([]);
  });
});
