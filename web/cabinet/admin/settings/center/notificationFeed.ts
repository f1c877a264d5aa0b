// The centre's list: loads (at start, every 30 s, on opening), actions one at a time, and the sound
// for notifications that arrived since the previous load.
import { createStore } from '../../../../core/store/createStore';
import type { AppNotification } from '../notificationsApi';

export const pollEveryMs = 30_000;

export interface FeedState {
  items: AppNotification[];
  /** A load has succeeded at least once. */
  loaded: boolean;
  loadFailed: boolean;
  busy: boolean;
  actionFailed: boolean;
}

export interface FeedCalls {
  list(): Promise<AppNotification[]>;
  read(id: string): Promise<unknown>;
  readAll(): Promise<unknown>;
  remove(id: string): Promise<unknown>;
}

const newestFirst = (a: AppNotification, b: AppNotification) =>
  (Date.parse(b.createdAt) || 0) - (Date.parse(a.createdAt) || 0);

/** The unread ids of `next` that `previous` did not have; nothing on the first load. */
export function arrivedUnread(
  previous: ReadonlySet<string> | null,
  next: readonly AppNotification[],
): string[] {
  if (previous === null) return [];
  return next.filter((n) => !n.isRead && !previous.has(n.id)).map((n) => n.id);
}

export function createNotificationFeed(calls: FeedCalls, onArrived: (id: string) => void) {
  const store = createStore<FeedState>({
    items: [],
    loaded: false,
    loadFailed: false,
    busy: false,
    actionFailed: false,
  });
  let requested = 0;
  let applied = 0;
  let previousIds: Set<string> | null = null;

  async function load(): Promise<void> {
    if (store.getState().busy) return;
    const mine = ++requested;
    try {
      const items = [...(await calls.list())].sort(newestFirst);
      // An answer older than one already shown is stale.
      if (mine < applied) return;
      applied = mine;
      const arrived = arrivedUnread(previousIds, items).sort();
      previousIds = new Set(items.map((n) => n.id));
      store.setState({ items, loaded: true, loadFailed: false });
      if (arrived.length > 0) onArrived(arrived[0]);
    } catch {
      if (mine < applied) return;
      store.setState({ loadFailed: true });
    }
  }

  async function act(run: () => Promise<AppNotification[]>): Promise<boolean> {
    if (store.getState().busy) return false;
    store.setState({ busy: true, actionFailed: false });
    try {
      const items = await run();
      store.setState({ items, busy: false });
      return true;
    } catch (error) {
      const partial = (error as { items?: AppNotification[] }).items;
      store.setState({ busy: false, actionFailed: true, ...(partial ? { items: partial } : {}) });
      return false;
    }
  }

  const items = () => store.getState().items;

  return {
    state: store,
    load,
    read: (id: string) =>
      act(async () => {
        await calls.read(id);
        return items().map((n) => (n.id === id ? { ...n, isRead: true } : n));
      }),
    readAll: () =>
      act(async () => {
        await calls.readAll();
        return items().map((n) => (n.isRead ? n : { ...n, isRead: true }));
      }),
    remove: (id: string) =>
      act(async () => {
        await calls.remove(id);
        return items().filter((n) => n.id !== id);
      }),
    /** Deletes every read notification at once; the ones deleted leave the list even when others fail. */
    removeRead: () =>
      act(async () => {
        const read = items().filter((n) => n.isRead);
        const results = await Promise.allSettled(read.map((n) => calls.remove(n.id)));
        const gone = new Set(read.filter((_, i) => results[i].status === 'fulfilled').map((n) => n.id));
        const left = items().filter((n) => !gone.has(n.id));
        if (results.some((r) => r.status === 'rejected'))
          throw Object.assign(new Error('partial'), { items: left });
        return left;
      }),
    dismissError: () => store.setState({ actionFailed: false }),
  };
}

export type NotificationFeed = ReturnType<typeof createNotificationFeed>;
