// What the ticket details screen hands to its action pieces (report composer, dialogs, editor).
// The screen owns loading, the rights and the one guarded update; the pieces only compute patches.
import type { TicketPatch } from '../ticketsApi';
import type { Ticket } from '../ticketRecord';

/** What the signed-in user may do on the shown ticket (all false for a local ticket). */
export interface DetailsRights {
  manage: boolean;
  accept: boolean;
  report: boolean;
  close: boolean;
  resume: boolean;
  archive: boolean;
  unarchive: boolean;
  remove: boolean;
  /** `tickets.assign`: the editor may change the mechanic. */
  assign: boolean;
}

/** A patch computed from the fresh copy, or the action's own refusal when the ticket moved on. */
export type ComputePatch = (fresh: Ticket) => TicketPatch | { refusal: string };

export type ActionResult = { ok: true; ticket: Ticket } | { ok: false; message: string };

/**
 * Fetches the ticket afresh, computes the patch from it, sends it with `expectedUpdatedAt` and writes
 * the answer to `ticketStore`. `failure` is shown when the request itself fails; a refusal of the
 * Service API (409 and the like) comes back as its message. Never throws.
 */
export type GuardedUpdate = (compute: ComputePatch, failure: string) => Promise<ActionResult>;

/** Shared by the details screen and the pieces it mounts. */
export interface ActionHost {
  ticket: Ticket;
  rights: DetailsRights;
  guardedUpdate: GuardedUpdate;
  /** True while a guarded update (or accepting) runs: every action button is disabled. */
  busy: boolean;
  /** A positive result line (e.g. "Заявка завершена"). */
  showResult(text: string): void;
  /** A message for the danger notice "Действие не выполнено". */
  showFailure(text: string): void;
}
