import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Capabilities } from '../../api/catalog/companyApi';
import { buildSnapshot } from '../../auth/sessionStore';
import type { SessionRecord } from '../../auth/sessionTypes';
import { createStore } from '../../store/createStore';
import { canNavIn, createCapabilitiesStore, type LiveFrame } from './capabilitiesStore';
import { readRightsHint, rightsHintKey, writeRightsHint } from './rightsHint';

const record = (userId: string, company: string): SessionRecord => ({
  id: `${userId}:${company}`,
  accessToken: `token-${userId}-${company}`,
  refreshToken: 'refresh',
  user: { id: userId, name: userId },
  company,
  scope: 'company',
});

/** A session with persisted accounts and, optionally, the support record of this tab. */
function sessionWith(
  accounts: SessionRecord[],
  activeId: string | null,
  support: SessionRecord | null = null,
) {
  return createStore(buildSnapshot({ sessions: accounts, activeId }, support));
}

/** Answers of the capabilities call, released one by one in any order. */
function pendingAnswers() {
  const waiting: ((value: Capabilities) => void)[] = [];
  const failing: ((error: Error) => void)[] = [];
  const fetchCapabilities = vi.fn(
    () =>
      new Promise<Capabilities>((resolve, reject) => {
        waiting.push(resolve);
        failing.push(reject);
      }),
  );
  return {
    fetchCapabilities,
    answer: (index: number, version: number, perms: string[], performers: string[] | null = null) =>
      waiting[index]({ version, perms, performer_role_slugs: performers }),
    fail: (index: number) => failing[index](new Error('offline')),
  };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

afterEach(() => localStorage.clear());

describe('capabilitiesStore', () => {
  it('ignores an answer with a lower version once ready, but not after the company changes', async () => {
    const a = record('1', 'demo');
    const b = record('1', 'podem');
    const session = sessionWith([a, b], a.id);
    const server = pendingAnswers();
    const store = createCapabilitiesStore({ fetchCapabilities: server.fetchCapabilities, session });

    const first = store.load();
    const second = store.load();
    server.answer(1, 5, ['tickets.list', 'objects.list']);
    await second;
    server.answer(0, 4, ['tickets.list']);
    await first;
    expect(store.getState()).toMatchObject({ ready: true, perms: ['tickets.list', 'objects.list'] });

    // The other company counts its versions from scratch: its version 1 applies.
    session.setState(buildSnapshot({ sessions: [a, b], activeId: b.id }, null));
    expect(store.getState()).toMatchObject({ ready: false, perms: [] });
    const third = store.load();
    server.answer(2, 1, ['keys.view']);
    await third;
    expect(store.getState()).toMatchObject({ ready: true, perms: ['keys.view'] });
  });

  it('drops an answer that arrives after the account changed, and keeps the state on failure', async () => {
    const a = record('1', 'demo');
    const b = record('2', 'demo');
    const session = sessionWith([a, b], a.id);
    const server = pendingAnswers();
    const store = createCapabilitiesStore({ fetchCapabilities: server.fetchCapabilities, session });

    const late = store.load();
    session.setState(buildSnapshot({ sessions: [a, b], activeId: b.id }, null));
    server.answer(0, 9, ['roles.manage']);
    await late;
    expect(store.getState()).toMatchObject({ ready: false, perms: [] });
    expect(readRightsHint(a.id)).toBeNull();

    const ok = store.load();
    server.answer(1, 2, ['tickets.list'], ['mechanic', 'fitter']);
    await ok;
    const failed = store.load();
    server.fail(2);
    await failed;
    expect(store.getState()).toMatchObject({ ready: true, perms: ['tickets.list'] });
    expect(store.isPerformer(['fitter'])).toBe(true);
    expect(store.isPerformer(['dispatcher'])).toBe(false);
  });

  it("writes the hint under the tab's own account, not the stored active one, and never in support mode", async () => {
    const a = record('1', 'demo');
    const b = record('2', 'demo');
    // Another tab made b active in storage since; this tab still works as a.
    localStorage.setItem('velmo-auth-v2', JSON.stringify({ sessions: [a, b], activeId: b.id }));
    const session = sessionWith([a, b], a.id);
    const server = pendingAnswers();
    const store = createCapabilitiesStore({ fetchCapabilities: server.fetchCapabilities, session });
    const load = store.load();
    server.answer(0, 1, ['objects.list']);
    await load;
    expect(readRightsHint(a.id)).toEqual(['objects.list']);
    expect(readRightsHint(b.id)).toBeNull();

    const support = record('1', 'client');
    session.setState(buildSnapshot({ sessions: [a, b], activeId: a.id }, support));
    const supportLoad = store.load();
    server.answer(1, 1, ['everything.else']);
    await supportLoad;
    expect(JSON.parse(localStorage.getItem(rightsHintKey)!)).toEqual({ [a.id]: ['objects.list'] });
  });

  it('reloads on live "capabilities" changes only, and is wired once', async () => {
    const a = record('1', 'demo');
    const fetchCapabilities = vi.fn(async () => ({ version: 1, perms: [], performer_role_slugs: null }));
    const store = createCapabilitiesStore({ fetchCapabilities, session: sessionWith([a], a.id) });
    const handlers: ((frame: LiveFrame) => void)[] = [];
    const subscribe = vi.fn((handler: (frame: LiveFrame) => void) => {
      handlers.push(handler);
      return () => undefined;
    });
    store.wire(subscribe);
    store.wire(subscribe);
    expect(subscribe).toHaveBeenCalledTimes(1);
    handlers[0]({ event: 'resource_changed', payload: { resource: 'users' } });
    handlers[0]({ event: 'notification', payload: { resource: 'capabilities' } });
    expect(fetchCapabilities).not.toHaveBeenCalled();
    handlers[0]({ event: 'resource_changed', payload: { resource: 'capabilities' } });
    await settle();
    expect(fetchCapabilities).toHaveBeenCalledTimes(1);
  });
});

describe('sidebar rule', () => {
  const state = (ready: boolean, perms: string[], hint: string[] | null) => ({
    ready,
    perms,
    hint,
    performerRoleSlugs: null,
  });

  it.each([
    ['no hint, not loaded: every right counts', state(false, [], null), 'roles.manage', true],
    ['hint, not loaded: the hint decides', state(false, [], ['tickets.list']), 'roles.manage', false],
    ['hint, not loaded: a hinted right', state(false, [], ['tickets.list']), 'tickets.list', true],
    ['loaded: only the loaded list', state(true, ['objects.list'], ['tickets.list']), 'tickets.list', false],
    ['loaded, empty list', state(true, [], null), 'objects.list', false],
  ])('%s', (_name, s, right, held) => {
    expect(canNavIn(s, right)).toBe(held);
  });
});

describe('rights hint', () => {
  it('keeps the eight most recently loaded accounts', () => {
    for (let i = 1; i <= 9; i += 1) writeRightsHint(`${i}:demo`, [`right.${i}`]);
    // Loading account 2 again makes it the most recent, so 3 is the oldest when 10 arrives.
    writeRightsHint('2:demo', ['right.2b']);
    writeRightsHint('10:demo', ['right.10']);
    const kept = Object.keys(JSON.parse(localStorage.getItem(rightsHintKey)!));
    expect(kept).toEqual(['4:demo', '5:demo', '6:demo', '7:demo', '8:demo', '9:demo', '2:demo', '10:demo']);
    expect(readRightsHint('2:demo')).toEqual(['right.2b']);
  });

  it('reads a damaged hint as none', () => {
    localStorage.setItem(rightsHintKey, '{not json');
    expect(readRightsHint('1:demo')).toBeNull();
    writeRightsHint('1:demo', ['a']);
    expect(readRightsHint('1:demo')).toEqual(['a']);
  });
});
