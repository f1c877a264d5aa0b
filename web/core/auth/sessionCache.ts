// Values kept per account in one IndexedDB database of this browser profile, so lists render from the
// last known data before the network answers. Entries of accounts that are no longer signed in are
// deleted. Any failure (no IndexedDB, a refusing database) reads as "nothing cached".
import { openDB, type IDBPDatabase } from 'idb';
import { sessionKey } from './sessionKey';
import type { SessionSnapshot } from './sessionTypes';
import { registerSignOutHook } from './signOutHooks';

const storeName = 'entries';

/** The account of a snapshot: defined when it holds a user id and an access token. */
export function currentSessionKey(snapshot: Pick<SessionSnapshot, 'user' | 'accessToken' | 'company'>) {
  const id = snapshot.user?.id;
  if (!snapshot.accessToken || id === undefined || id === null || id === '') return null;
  return sessionKey(id, snapshot.company);
}

/** The same key, only when it names a saved account (never a support session of one tab). */
export function persistedSessionKey(snapshot: SessionSnapshot): string | null {
  const key = currentSessionKey(snapshot);
  return key !== null && !snapshot.impersonated && snapshot.persisted.sessions.some((r) => r.id === key)
    ? key
    : null;
}

/** An entry's key: the account, "|" and the name of what is stored. */
export const entryKey = (session: string, name: string) => `${session}|${name}`;
const sessionOfEntry = (key: string) => key.slice(0, Math.max(0, key.indexOf('|')));

export interface SessionSource {
  snapshot(): SessionSnapshot;
  subscribe(listener: () => void): () => void;
}

export interface SessionCache {
  /** The value stored under the account's name; undefined when absent or unreadable. */
  read(session: string, name: string): Promise<unknown>;
  /** Stores a value; resolves false when the database refused. */
  write(session: string, name: string, value: unknown): Promise<boolean>;
  /** Deletes every entry whose account is not in `keep`. */
  keepOnly(keep: Iterable<string>): Promise<void>;
  /** Deletes every entry of these accounts. */
  removeSessions(ids: Iterable<string>): Promise<void>;
  /**
   * Calls `listener` at once and whenever the tab's account changes (null without one), and prunes the
   * entries of accounts that stop being saved. Returns the removal function.
   */
  watch(source: SessionSource, listener: (session: string | null) => void): () => void;
}

export function createSessionCache(databaseName: string): SessionCache {
  let opening: Promise<IDBPDatabase | null> | null = null;

  function database(): Promise<IDBPDatabase | null> {
    if (!opening) {
      opening = (async () => {
        try {
          if (typeof indexedDB === 'undefined') return null;
          return await openDB(databaseName, 1, {
            upgrade(db) {
              if (!db.objectStoreNames.contains(storeName)) db.createObjectStore(storeName);
            },
            // Another tab deleting or upgrading the database: let go, open again when next needed.
            blocking() {
              void opening?.then((db) => db?.close());
              opening = null;
            },
          });
        } catch {
          return null;
        }
      })();
    }
    return opening;
  }

  async function removeWhere(drop: (session: string) => boolean): Promise<void> {
    try {
      const db = await database();
      if (!db) return;
      const tx = db.transaction(storeName, 'readwrite');
      const keys = await tx.store.getAllKeys();
      await Promise.all(keys.filter((k) => drop(sessionOfEntry(String(k)))).map((k) => tx.store.delete(k)));
      await tx.done;
    } catch {
      // the next change of the saved accounts tries again
    }
  }

  const cache: SessionCache = {
    async read(session, name) {
      try {
        const db = await database();
        return db ? await db.get(storeName, entryKey(session, name)) : undefined;
      } catch {
        return undefined;
      }
    },
    async write(session, name, value) {
      try {
        const db = await database();
        if (!db) return false;
        await db.put(storeName, value, entryKey(session, name));
        return true;
      } catch {
        return false;
      }
    },
    keepOnly(keep) {
      const kept = new Set(keep);
      return removeWhere((session) => !kept.has(session));
    },
    removeSessions(ids) {
      const removed = new Set(ids);
      return removeWhere((session) => removed.has(session));
    },
    watch(source, listener) {
      let last: string | null | undefined;
      let lastSaved: string | null = null;
      const evaluate = () => {
        const snapshot = source.snapshot();
        const saved = snapshot.persisted.sessions.map((r) => r.id).sort();
        const savedKey = saved.join('|');
        if (savedKey !== lastSaved) {
          // The first evaluation also cleans up after accounts signed out in another tab.
          lastSaved = savedKey;
          void cache.keepOnly(saved);
        }
        const key = currentSessionKey(snapshot);
        if (key === last) return;
        last = key;
        listener(key);
      };
      const off = source.subscribe(evaluate);
      evaluate();
      return off;
    },
  };

  // A sign-out waits for its hooks, so the entries are gone before the page moves on.
  registerSignOutHook((records) => cache.removeSessions(records.map((r) => r.id)));
  return cache;
}
