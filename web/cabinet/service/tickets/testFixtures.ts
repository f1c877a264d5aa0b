// Small fakes of what the ticket store and outbox stand on, for their unit tables.
import type { SessionCache, SessionSource } from '../../../core/auth/sessionCache';
import { currentSessionKey } from '../../../core/auth/sessionCache';
import type { SessionSnapshot } from '../../../core/auth/sessionTypes';
import { createStore } from '../../../core/store/createStore';
import { normalizeTicket, type Ticket } from './ticketRecord';
import type { SyncPage } from './ticketsApi';
import type { TicketLiveSource } from './ticketStore';

export const ticket = (
  id: string,
  updatedAt = '2026-03-05T10:00:00.000Z',
  fields: Partial<Ticket> = {},
): Ticket =>
  normalizeTicket({
    id,
    shortId: id,
    status: 'new',
    ticketType: 'emergency',
    createdAt: updatedAt,
    updatedAt,
    ...fields,
  });

export function fakeSession(userId = 'u1', company = 'c1') {
  const snapshot = (user: string | null, companyId: string | null): SessionSnapshot =>
    ({
      accessToken: user ? `token-${user}` : null,
      user: user ? { id: user, name: `Пользователь ${user}` } : null,
      company: companyId,
      impersonated: false,
      persisted: {
        sessions: user ? [{ id: `${user}:${companyId ?? ''}` }] : [],
        activeId: user ? `${user}:${companyId ?? ''}` : null,
      },
    }) as unknown as SessionSnapshot;
  const store = createStore<{ s: SessionSnapshot }>({ s: snapshot(userId, company) });
  const source: SessionSource = { snapshot: () => store.getState().s, subscribe: store.subscribe };
  return {
    source,
    switchTo: (user: string | null, companyId: string | null = 'c1') =>
      store.setState({ s: snapshot(user, companyId) }),
  };
}

/** A cache in a map; its watch follows the account like the real one. */
export function fakeCache(): Pick<SessionCache, 'read' | 'write' | 'watch'> & { data: Map<string, unknown> } {
  const data = new Map<string, unknown>();
  return {
    data,
    read: async (session, name) => structuredClone(data.get(`${session}|${name}`)),
    write: async (session, name, value) => {
      data.set(`${session}|${name}`, structuredClone(value));
      return true;
    },
    watch(source, listener) {
      let last: string | null | undefined;
      const evaluate = () => {
        const key = currentSessionKey(source.snapshot());
        if (key !== last) listener((last = key));
      };
      const off = source.subscribe(evaluate);
      evaluate();
      return off;
    },
  };
}

export function fakeLive() {
  const changed = new Set<() => void>();
  const live: TicketLiveSource = {
    onTicketsChanged: (handler) => (changed.add(handler), () => changed.delete(handler)),
    onConnection: () => () => {},
    onWake: () => () => {},
  };
  return { live, announce: () => changed.forEach((h) => h()) };
}

export const rights = (perms: string[] = ['tickets.list']) => createStore({ ready: true, perms });

export const page = (fields: Partial<SyncPage>): SyncPage => ({
  tickets: [],
  deletedIds: [],
  serverTime: 'v1.s.1',
  nextSinceId: null,
  truncated: false,
  ...fields,
});
