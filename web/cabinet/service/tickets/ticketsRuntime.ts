// The page's one ticket store and outbox, wired to the session, rights, live channel and storage.
import { newRequestKey } from '../../../core/api/requestKey';
import { localStore } from '../../../core/auth/browserStorage';
import { createSessionCache, persistedSessionKey } from '../../../core/auth/sessionCache';
import { sessionStore } from '../../../core/auth/sessionStore';
import { capabilitiesStore } from '../../../core/cabinet/access/capabilitiesStore';
import { liveChannel } from '../../../core/live/liveChannel';
import { onResourceChanged } from '../../../core/live/resourceChanges';
import { createTicketOutbox } from './ticketOutbox';
import { ticketsApi } from './ticketsApi';
import { createTicketStore } from './ticketStore';

export const ticketsCache = createSessionCache('velmo-tickets-cache');

const session = { snapshot: sessionStore.snapshot, subscribe: sessionStore.subscribe };

export const ticketStore = createTicketStore({
  sync: (since, sinceId) => ticketsApi.sync(since, sinceId),
  cache: ticketsCache,
  session,
  capabilities: capabilitiesStore,
  live: {
    onTicketsChanged: (handler) => onResourceChanged('tickets', handler),
    onConnection: (listener) => liveChannel.onConnection(listener),
    onWake: (listener) => liveChannel.onWake(listener),
  },
});

export const ticketOutbox = createTicketOutbox({
  store: ticketStore,
  createWithId: (id, payload) => ticketsApi.createWithId(id, payload),
  storage: {
    get: localStore.get,
    set: localStore.set,
    remove: localStore.remove,
    onChange(listener) {
      if (typeof window === 'undefined') return () => {};
      const handler = (event: StorageEvent) => listener(event.key);
      window.addEventListener('storage', handler);
      return () => window.removeEventListener('storage', handler);
    },
  },
  persistedSession: () => persistedSessionKey(sessionStore.snapshot()),
  onReconnect(flush) {
    if (typeof window !== 'undefined') window.addEventListener('online', flush);
    liveChannel.onConnection((connected) => {
      if (connected) flush();
    });
  },
  newId: newRequestKey,
});
