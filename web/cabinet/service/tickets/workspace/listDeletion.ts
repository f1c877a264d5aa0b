// Deleting tickets from a list: they disappear at once, wait 5 s in an undo notice, then are deleted.
// The ids waiting are kept here rather than in a screen, because the deletion commits after the screen
// that started it may have closed.
import { createStore } from '../../../../core/store/createStore';
import { toast, undoToast } from '../../../../core/ui';
import { ticketsApi } from '../ticketsApi';
import { ticketOutbox, ticketStore } from '../ticketsRuntime';
import { commitDeletion, type DeletionDeps } from './commitDeletion';

export const actionFailedTitle = 'Не удалось выполнить действие';

/** Ids of tickets waiting in an undo; every list section leaves them out. */
export const pendingDeletion = createStore<{ ids: ReadonlySet<string> }>({ ids: new Set() });

function setPending(change: (ids: Set<string>) => void) {
  const ids = new Set(pendingDeletion.getState().ids);
  change(ids);
  pendingDeletion.setState({ ids });
}

const runtimeDeps: DeletionDeps = {
  isLocal: (id) => ticketStore.isLocal(id),
  discardLocal: (id) => ticketOutbox.discard(id),
  remove: (id, options) => ticketsApi.remove(id, options),
};

/** Hides the tickets and offers "Отменить" for 5 s; then deletes them. */
export function deleteWithUndo(ids: readonly string[], onDone?: () => void): void {
  if (ids.length === 0) return;
  const list = [...ids];
  setPending((pending) => list.forEach((id) => pending.add(id)));
  const release = (gone: readonly string[]) =>
    setPending((pending) => gone.forEach((id) => pending.delete(id)));
  undoToast({
    text: `Удалено: ${list.length}`,
    undo: () => release(list),
    async commit({ unloading }) {
      const result = await commitDeletion(list, runtimeDeps, unloading);
      ticketStore.removeIds(result.deleted);
      // Removed from the store first, so nothing that is gone shows again for a moment.
      release(list);
      if (result.error !== null) toast.show({ tone: 'danger', title: actionFailedTitle, text: result.error });
      onDone?.();
    },
  });
}
