// Opens the global create-ticket dialog from anywhere (the sidebar's quick button, the search, the
// home page, a failed ticket's "Исправить заявку"). Plain data, so the manifest can name it.
import { createStore } from '../../../../core/store/createStore';

export interface CreateTicketDialogState {
  open: boolean;
  /** The outbox entry being fixed; null for a new ticket. */
  fixId: string | null;
  /** Grows with every opening: each one starts with a fresh form. */
  session: number;
}

export const createTicketDialogStore = createStore<CreateTicketDialogState>({
  open: false,
  fixId: null,
  session: 0,
});

const open = (fixId: string | null) =>
  createTicketDialogStore.setState((s) => ({ open: true, fixId, session: s.session + 1 }));

export function openCreateTicketDialog(): void {
  open(null);
}

/** The dialog filled from a failed entry's body, which it sends again under the same id. */
export function openFixTicketDialog(outboxId: string): void {
  open(outboxId);
}

export function closeCreateTicketDialog(): void {
  createTicketDialogStore.setState({ open: false });
}
