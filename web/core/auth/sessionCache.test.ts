import { describe, expect, it, vi } from 'vitest';
import { createStore } from '../store/createStore';
import { createSessionCache, persistedSessionKey } from './sessionCache';
import type { SessionSnapshot } from './sessionTypes';

function snapshot(
  user: string | null,
  token: string,
  saved: string[],
  impersonated = false,
): SessionSnapshot {
  return {
    accessToken: user ? token : null,
    user: user ? { id: user } : null,
    company: 'c1',
    impersonated,
    persisted: { sessions: saved.map((id) => ({ id })), activeId: saved[0] ?? null },
  } as unknown as SessionSnapshot;
}

describe('session cache', () => {
  it('follows the account, not its tokens, and prunes only when the saved accounts change', () => {
    const session = createStore<{ s: SessionSnapshot }>({ s: snapshot('u1', 'a', ['u1:c1', 'u2:c1']) });
    const source = { snapshot: () => session.getState().s, subscribe: session.subscribe };
    const cache = createSessionCache('test-cache');
    const keepOnly = vi.spyOn(cache, 'keepOnly');
    const seen: (string | null)[] = [];
    cache.watch(source, (key) => seen.push(key));

    session.setState({ s: snapshot('u1', 'renewed', ['u1:c1', 'u2:c1']) });
    session.setState({ s: snapshot('u2', 'b', ['u2:c1', 'u1:c1']) });
    session.setState({ s: snapshot('u2', 'b', ['u2:c1']) });
    session.setState({ s: snapshot(null, '', []) });

    expect(seen).toEqual(['u1:c1', 'u2:c1', null]);
    expect(keepOnly.mock.calls.map(([ids]) => [...ids])).toEqual([['u1:c1', 'u2:c1'], ['u2:c1'], []]);
  });

  it.each([
    ['a saved account', snapshot('u1', 'a', ['u1:c1']), 'u1:c1'],
    ['an account not saved', snapshot('u1', 'a', ['u2:c1']), null],
    ['a support session of one tab', snapshot('u1', 'a', ['u1:c1'], true), null],
    ['no one signed in', snapshot(null, '', ['u1:c1']), null],
  ])('writes under %s: %s', (_, s, key) => {
    expect(persistedSessionKey(s)).toBe(key);
  });
});
