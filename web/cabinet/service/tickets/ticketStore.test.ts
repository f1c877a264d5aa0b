import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mergeTickets } from './mergeTickets';
import { fakeCache, fakeLive, fakeSession, page, rights, ticket } from './testFixtures';
import type { SyncPage } from './ticketsApi';
import { createTicketStore, cursorLifetimeMs, type TicketsCacheEntry } from './ticketStore';

describe('merge rule', () => {
  const a = ticket('a', '2026-03-05T10:00:00.000Z');
  const b = ticket('b', '2026-03-05T10:00:00.000Z');
  const current = [a, b];
  it.each([
    [
      'a newer copy replaces the held one in place',
      [ticket('a', '2026-03-05T11:00:00.000Z')],
      [],
      ['a@11', 'b@10'],
    ],
    ['an older copy does not overwrite', [ticket('a', '2026-03-05T09:00:00.000Z')], [], ['a@10', 'b@10']],
    [
      'an equal time replaces',
      [ticket('b', '2026-03-05T10:00:00.000Z', { shortId: 'x' })],
      [],
      ['a@10', 'x@10'],
    ],
    ['an unreadable time counts as 0', [ticket('a', 'garbage')], [], ['a@10', 'b@10']],
    ['new ones are appended, deleted ids go', [ticket('c')], ['a'], ['b@10', 'c@10']],
  ])('%s', (_, incoming, deleted, expected) => {
    const merged = mergeTickets(current, incoming, deleted);
    expect(merged.map((t) => `${t.shortId}@${t.updatedAt.slice(11, 13)}`)).toEqual(expected);
  });

  it('keeps the same list object when nothing changed', () => {
    expect(mergeTickets(current, [a, ticket('b', '2026-03-01T00:00:00.000Z')], ['zzz'])).toBe(current);
  });
});

describe('ticket store', () => {
  let now = Date.parse('2026-03-05T12:00:00.000Z');
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    now = Date.parse('2026-03-05T12:00:00.000Z');
  });
  afterEach(() => vi.useRealTimers());

  function setup(
    answers: (since: string | null) => SyncPage | Promise<SyncPage>,
    cached?: TicketsCacheEntry,
  ) {
    const cache = fakeCache();
    if (cached) cache.data.set('u1:c1|tickets', cached);
    const session = fakeSession();
    const live = fakeLive();
    const calls: (string | null)[] = [];
    const sync = vi.fn(async (since: string | null) => {
      calls.push(since);
      return answers(since);
    });
    const store = createTicketStore({
      sync,
      cache,
      session: session.source,
      capabilities: rights(),
      live: live.live,
      now: () => now,
    });
    return { store, cache, session, live, calls };
  }

  const ids = (store: { getState(): { list: { id: string }[] } }) => store.getState().list.map((t) => t.id);

  it('restores the cached list at once, then syncs from its cursor', async () => {
    const { store, calls } = setup(() => page({ tickets: [ticket('b', '2026-03-05T11:00:00.000Z')] }), {
      list: [ticket('a')],
      cursor: 'v1.s.5',
      cursorAt: now - 60_000,
    });
    store.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toEqual(['v1.s.5']);
    expect(ids(store)).toEqual(['a', 'b']);
    expect(store.getState()).toMatchObject({ ready: true, error: '' });
  });

  it('runs a full sync when the cursor is older than a day, dropping what the server no longer has', async () => {
    const { store, calls } = setup(() => page({ tickets: [ticket('b')] }), {
      list: [ticket('a'), ticket('b')],
      cursor: 'v1.s.5',
      cursorAt: now - cursorLifetimeMs - 1,
    });
    store.start();
    store.addLocal(ticket('local-1', '2026-03-05T11:59:00.000Z'), { state: 'sending' });
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toEqual([null]);
    // "a" vanished on the server; the unsent local ticket stays.
    expect(ids(store).sort()).toEqual(['b', 'local-1']);
  });

  it('confirms a local ticket that a sync page brings, before the creation answers', async () => {
    const server = ticket('n1', '2026-03-05T11:00:00.000Z', { shortId: '41' });
    const { store, calls } = setup(() => page({ tickets: [server] }), {
      list: [],
      cursor: 'v1.s.1',
      cursorAt: now,
    });
    const confirmed: string[][] = [];
    store.onConfirmed((list) => confirmed.push(list));
    store.start();
    // The preview is newer than the server's copy, and still it gives way.
    store.addLocal(ticket('n1', '2026-03-05T11:59:00.000Z', { shortId: '' }), { state: 'sending' });
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toEqual(['v1.s.1']);
    expect(store.getState().list).toEqual([server]);
    expect(store.isLocal('n1')).toBe(false);
    expect(confirmed).toEqual([['n1']]);
  });

  it('follows truncated pages with the last cursor and writes the cache after quiet', async () => {
    let n = 0;
    const { store, calls, cache } = setup((since) => {
      n++;
      return page({
        tickets: [ticket(`p${n}`)],
        serverTime: `v1.s.${n}`,
        truncated: n < 3,
        deletedIds: since ? [] : [],
      });
    });
    store.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toEqual([null, 'v1.s.1', 'v1.s.2']);
    expect(ids(store)).toEqual(['p1', 'p2', 'p3']);
    expect(cache.data.has('u1:c1|tickets')).toBe(false);
    await vi.advanceTimersByTimeAsync(3_000);
    expect(cache.data.get('u1:c1|tickets')).toMatchObject({ cursor: 'v1.s.3', cursorAt: now });
  });

  it('keeps the list on a failure, reports it and retries with back-off', async () => {
    let fail = true;
    const { store, calls } = setup(
      () => {
        if (fail) throw new Error('Сервер недоступен');
        return page({ tickets: [ticket('b')] });
      },
      { list: [ticket('a')], cursor: 'v1.s.1', cursorAt: now },
    );
    store.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(store.getState()).toMatchObject({ ready: true, error: 'Сервер недоступен' });
    expect(ids(store)).toEqual(['a']);
    await vi.advanceTimersByTimeAsync(1_999);
    expect(calls).toHaveLength(1);
    fail = false;
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toHaveLength(2);
    expect(store.getState().error).toBe('');
    expect(ids(store)).toEqual(['a', 'b']);
  });

  it('shows only the new account after a switch and drops the old run', async () => {
    let release: (p: SyncPage) => void = () => {};
    const { store, session, cache } = setup(() => new Promise<SyncPage>((resolve) => (release = resolve)), {
      list: [ticket('mine')],
      cursor: 'v1.s.1',
      cursorAt: now,
    });
    cache.data.set('u2:c1|tickets', { list: [ticket('theirs')], cursor: 'v1.s.9', cursorAt: now });
    store.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(ids(store)).toEqual(['mine']);
    session.switchTo('u2');
    release(page({ tickets: [ticket('late')] }));
    await vi.advanceTimersByTimeAsync(0);
    expect(ids(store)).toEqual(['theirs']);
  });

  it('syncs shortly after a live change of tickets', async () => {
    const { store, live, calls } = setup(() => page({}), { list: [], cursor: 'v1.s.1', cursorAt: now });
    store.start();
    await vi.advanceTimersByTimeAsync(0);
    live.announce();
    await vi.advanceTimersByTimeAsync(299);
    expect(calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toHaveLength(2);
  });
});
