// Where the signed-in accounts live in the browser, and the moves from the older storage formats.
import { localStore, tabStore } from './browserStorage';
import { recordFromStorage, sessionKey } from './sessionKey';
import type { PersistedState, SessionRecord } from './sessionTypes';

export const authKey = 'velmo-auth-v2';
export const legacyAuthKey = 'kovrant-auth-v2';
export const legacySingleAuthKey = 'kovrant-auth';
export const supportSessionKey = 'velmo-support-session';
export const legacySupportSessionKey = 'kovrant-support-session';

export const emptyState = (): PersistedState => ({ sessions: [], activeId: null });

/** The persisted state as stored now; anything unreadable counts as no account. */
export function readPersistedState(): PersistedState {
  const stored = localStore.readJson(authKey);
  if (typeof stored !== 'object' || stored === null) return emptyState();
  const { sessions, activeId } = stored as { sessions?: unknown; activeId?: unknown };
  if (!Array.isArray(sessions)) return emptyState();
  const records = sessions
    .map((entry) => recordFromStorage(entry))
    .filter((r): r is SessionRecord => r !== null);
  return { sessions: records, activeId: typeof activeId === 'string' ? activeId : null };
}

/** Ids of the records stored now (another tab may have written since this one started). */
export function storedSessionIds(): string[] {
  return readPersistedState().sessions.map((r) => r.id);
}

/** Reads the accounts at page start, moving data of the older key names and formats first. */
export function loadPersistedState(): PersistedState {
  if (localStore.get(authKey) === null) {
    const older = localStore.get(legacyAuthKey);
    if (older !== null && localStore.set(authKey, older)) localStore.remove(legacyAuthKey);
  }

  if (localStore.get(authKey) === null && localStore.get(legacySingleAuthKey) !== null) {
    const single = localStore.readJson(legacySingleAuthKey) as Record<string, unknown> | undefined;
    const user = single?.user;
    if (typeof single?.accessToken === 'string' && single.accessToken && typeof user === 'object' && user) {
      const company = single.company ?? null;
      const record = recordFromStorage({
        id: sessionKey((user as { id?: unknown }).id, company),
        accessToken: single.accessToken,
        refreshToken: single.refreshToken ?? null,
        user,
        company,
        scope: single.scope ?? null,
      });
      if (record) {
        const state: PersistedState = { sessions: [record], activeId: record.id };
        // The old key goes only once its account is safely stored under the new one.
        if (localStore.set(authKey, JSON.stringify(state))) localStore.remove(legacySingleAuthKey);
        return state;
      }
    }
    localStore.remove(legacySingleAuthKey);
  }

  return readPersistedState();
}

export function savePersistedState(state: PersistedState): void {
  localStore.set(authKey, JSON.stringify(state));
}

export function removePersistedState(): void {
  localStore.remove(authKey);
}

/** The support record of this tab, if the tab is in support mode. */
export function loadSupportRecord(): SessionRecord | null {
  const current = tabStore.readJson(supportSessionKey);
  const stored = current !== undefined ? current : tabStore.readJson(legacySupportSessionKey);
  return recordFromStorage(stored, true);
}

export function saveSupportRecord(record: SessionRecord): void {
  const { accessToken, refreshToken, user, company, scope } = record;
  tabStore.set(supportSessionKey, JSON.stringify({ accessToken, refreshToken, user, company, scope }));
}

export function removeSupportRecord(): void {
  tabStore.remove(supportSessionKey);
  tabStore.remove(legacySupportSessionKey);
}
