// A test-only page (never part of the export) served beside the cabinet on the same origin: browser
// tests create tickets through the real outbox here, as the creation form will, and read the store.
import { api } from '../../core/api/apiRequest';
import { sessionStore } from '../../core/auth/sessionStore';
import { capabilitiesStore } from '../../core/cabinet/access/capabilitiesStore';
import { ticketOutbox, ticketStore, ticketsCache } from '../../cabinet/service/tickets/ticketsRuntime';
import type { TicketPayload } from '../../cabinet/service/tickets/ticketRecord';

export interface TicketProbe {
  api: typeof api;
  sessionStore: typeof sessionStore;
  ticketStore: typeof ticketStore;
  ticketOutbox: typeof ticketOutbox;
  ticketsCache: typeof ticketsCache;
  /** Loads the rights and starts the store: sync, live events, cache. */
  start(): Promise<void>;
  /** Only the rights (the store syncs only when they allow it). */
  loadRights(): Promise<void>;
  /** Queues tickets as the signed-in user; returns their ids. */
  create(payloads: TicketPayload[]): string[];
}

declare global {
  interface Window {
    ticketProbe: TicketProbe;
  }
}

window.ticketProbe = {
  api,
  sessionStore,
  ticketStore,
  ticketOutbox,
  ticketsCache,
  async start() {
    await capabilitiesStore.load();
    ticketStore.start();
  },
  loadRights: () => capabilitiesStore.load(),
  create(payloads) {
    const user = sessionStore.snapshot().user;
    return payloads.map((payload) =>
      ticketOutbox.enqueue(payload, { id: user?.id ?? null, name: user?.name ?? null }),
    );
  },
};
document.body.dataset.ready = '1';
