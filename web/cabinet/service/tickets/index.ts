// The area's public face: other areas and the composition in sections.ts import only this.
export { ticketsArea } from './manifest';
export { normalizeTicket, type Ticket, type TicketPayload, type TimelineEvent } from './ticketRecord';
export * from './vocabulary';
export { ticketsApi, type TicketPatch, type SyncPage, type TicketPage } from './ticketsApi';
export { ticketStore, ticketOutbox } from './ticketsRuntime';
export type { LocalState, TicketStoreState } from './ticketStore';
export type { OutboxEntry } from './ticketOutbox';
export { useTicketList, useTicket, useLocalState, type TicketListView } from './useTickets';
export { openCreateTicketDialog, openFixTicketDialog } from './form/createTicketDialogStore';
