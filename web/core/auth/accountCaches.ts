// Other modules keep per-account browser caches named "acct:" + session id + ":" + name. Caches of
// accounts that are no longer signed in are deleted, so nothing of a signed-out account lingers.

const prefix = 'acct:';
let lastIds: string | null = null;

/** The session part of an account cache name, or null for other caches. */
export function cacheSessionId(cacheName: string): string | null {
  if (!cacheName.startsWith(prefix)) return null;
  const cut = cacheName.lastIndexOf(':');
  return cut < prefix.length ? '' : cacheName.slice(prefix.length, cut);
}

/** Deletes the account caches of every session not in `ids`; does nothing when the set is unchanged. */
export async function pruneAccountCaches(ids: Iterable<string>): Promise<void> {
  if (typeof caches === 'undefined') return;
  const keep = new Set(ids);
  const key = [...keep].sort().join('|');
  if (key === lastIds) return;
  lastIds = key;
  try {
    const names = await caches.keys();
    await Promise.all(
      names
        .filter((name) => {
          const id = cacheSessionId(name);
          return id !== null && !keep.has(id);
        })
        .map((name) => caches.delete(name)),
    );
  } catch {
    // cache storage may be unavailable or refuse; the next change tries again
    lastIds = null;
  }
}
