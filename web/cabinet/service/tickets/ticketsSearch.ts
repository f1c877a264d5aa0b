// The tickets' group of the cabinet's search: at most six tickets of the store whose short number,
// object, description or lift holds the query. The store is read at each keystroke, so the group
// follows syncs while the dialog is open.
import type { AreaSearchProvider } from '../../../core/cabinet/areas';
import { withQuery } from '../../../core/cabinet/areas';
import type { Ticket } from './ticketRecord';
import { statusLabel, ticketTypeLabel } from './vocabulary';

export function ticketMatches(ticket: Ticket, query: string): boolean {
  return [ticket.shortId, ticket.objectName, ticket.description, ticket.liftName].some(
    (value) => typeof value === 'string' && value.toLowerCase().includes(query),
  );
}

export const ticketsSearch: AreaSearchProvider = {
  id: 'tickets',
  group: 'Заявки',
  order: 10,
  right: 'tickets.list',
  limit: 6,
  async prepare() {
    // The runtime is loaded only in the browser: the manifest stays plain data for the build.
    const { ticketStore } = await import('./ticketsRuntime');
    ticketStore.start();
    // A first visit has no cached list yet: wait for the first sync (or its failure) before searching.
    if (!ticketStore.getState().ready) {
      await new Promise<void>((resolve) => {
        const stop = ticketStore.subscribe(() => {
          const state = ticketStore.getState();
          if (state.ready || state.error) {
            stop();
            resolve();
          }
        });
      });
    }
    return (query) =>
      ticketStore
        .getState()
        .list.filter((ticket) => ticketMatches(ticket, query))
        .map((ticket) => ({
          id: `ticket:${ticket.id}`,
          label: `№ ${ticket.shortId} · ${ticketTypeLabel(ticket.ticketType)}`,
          detail: [ticket.objectName, statusLabel(ticket)].filter(Boolean).join(' · '),
          href: withQuery('/cabinet/tickets/view/', { id: ticket.id }),
        }));
  },
};
