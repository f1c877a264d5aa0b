// Deleting journal records: they disappear at once, wait 5 s in an undo notice, then are sent. The ids
// waiting are kept here rather than in a screen, because the deletion commits after the screen that
// started it may have closed.
import { createStore } from '../../../core/store/createStore';
import { useStore } from '../../../core/store/useStore';
import { toast, undoToast } from '../../../core/ui';
import { maintenanceRecordsApi } from '../shared/maintenanceRecordsApi';
import { refusalText } from './journalRows';

const pending = createStore<{ ids: ReadonlySet<string> }>({ ids: new Set() });

function setPending(change: (ids: Set<string>) => void) {
  const ids = new Set(pending.getState().ids);
  change(ids);
  pending.setState({ ids });
}

const selectIds = (s: { ids: ReadonlySet<string> }) => s.ids;

/** Ids hidden while their deletion waits. */
export function usePendingDeletion(): ReadonlySet<string> {
  return useStore(pending, selectIds);
}

export interface DeletionOptions {
  /** The text of a failed deletion, from the failure. */
  failureText(failure: unknown): string;
  /** After the server answered (or failed): the lists reload. */
  onDone(): void;
}

/** Hides the records and offers "Отменить" for 5 s; then deletes them. */
export function deleteWithUndo(ids: readonly string[], options: DeletionOptions): void {
  if (ids.length === 0) return;
  const list = [...ids];
  setPending((set) => list.forEach((id) => set.add(id)));
  const release = () => setPending((set) => list.forEach((id) => set.delete(id)));
  undoToast({
    text: `Удалено: ${list.length}`,
    undo: release,
    async commit({ unloading }) {
      try {
        const refused = await maintenanceRecordsApi.remove(list, { keepalive: unloading });
        if (refused.length > 0) toast.show({ tone: 'info', text: refusalText(refused.length) });
      } catch (failure) {
        toast.show({ tone: 'danger', text: options.failureText(failure) });
      } finally {
        release();
        options.onDone();
      }
    },
  });
}
