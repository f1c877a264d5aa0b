// Storage access that never throws: a browser may refuse storage (private modes, quotas, policies),
// and stored data that cannot be read counts as absent.

export interface SafeStorage {
  get(key: string): string | null;
  /** False when the browser refused the write. */
  set(key: string, value: string): boolean;
  remove(key: string): void;
  readJson(key: string): unknown;
}

function safe(pick: () => Storage): SafeStorage {
  const storage = () => {
    try {
      return pick();
    } catch {
      return null;
    }
  };
  const api: SafeStorage = {
    get(key) {
      try {
        return storage()?.getItem(key) ?? null;
      } catch {
        return null;
      }
    },
    set(key, value) {
      try {
        const s = storage();
        if (!s) return false;
        s.setItem(key, value);
        return true;
      } catch {
        return false;
      }
    },
    remove(key) {
      try {
        storage()?.removeItem(key);
      } catch {
        // nothing to do: the key stays, and it is read as data again at the next start
      }
    },
    readJson(key) {
      const text = api.get(key);
      if (text === null) return undefined;
      try {
        return JSON.parse(text) as unknown;
      } catch {
        return undefined;
      }
    },
  };
  return api;
}

export const localStore = safe(() => window.localStorage);
export const tabStore = safe(() => window.sessionStorage);
