import type { Ticket } from './ticketRecord';

const versionOf = (ticket: Ticket) => {
  const ms = Date.parse(ticket.updatedAt);
  return Number.isNaN(ms) ? 0 : ms;
};

/**
 * Every batch of tickets enters the list here. A held ticket is replaced unless the incoming copy is
 * older (unreadable times count as 0); new ones are appended; then the deleted ids go. When nothing
 * changed the same list comes back, so subscribers are not woken.
 */
export function mergeTickets(
  current: readonly Ticket[],
  incoming: readonly Ticket[],
  deletedIds: readonly string[] = [],
): Ticket[] {
  const at = new Map<string, number>();
  current.forEach((ticket, index) => at.set(ticket.id, index));
  let next: Ticket[] | null = null;
  for (const ticket of incoming) {
    const index = at.get(ticket.id);
    const held = index === undefined ? undefined : (next ?? current)[index];
    if (held !== undefined && (held === ticket || versionOf(ticket) < versionOf(held))) continue;
    next ??= [...current];
    if (index === undefined) {
      at.set(ticket.id, next.length);
      next.push(ticket);
    } else {
      next[index] = ticket;
    }
  }
  if (deletedIds.length > 0) {
    const gone = new Set(deletedIds.filter((id) => at.has(id)));
    if (gone.size > 0) next = (next ?? [...current]).filter((ticket) => !gone.has(ticket.id));
  }
  return next ?? (current as Ticket[]);
}
