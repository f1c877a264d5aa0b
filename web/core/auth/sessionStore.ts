// The signed-in accounts of this browser and the one in effect in this tab. Created once per page
// from browser storage; other tabs' later changes are not followed.
import { apiFetch } from '../api/apiFetch';
import { apiUrl } from '../api/apiUrl';
import { ApiError } from '../api/errors';
import { apiErrorMessage, errorCode } from '../api/errorMessage';
import { createStore } from '../store/createStore';
import { pruneAccountCaches } from './accountCaches';
import { cabinetAddress, loginAddress, pageNavigation, staffAddress } from './pageNavigation';
import { recordFromSignIn, sessionKey } from './sessionKey';
import {
  emptyState,
  loadPersistedState,
  loadSupportRecord,
  readPersistedState,
  removePersistedState,
  removeSupportRecord,
  savePersistedState,
  saveSupportRecord,
  storedSessionIds,
} from './sessionPersistence';
import type {
  AccountEntry,
  LoginStatus,
  PersistedState,
  SessionRecord,
  SessionSnapshot,
  SessionUser,
  SignInMethods,
} from './sessionTypes';
import { runSignOutHooks } from './signOutHooks';
import { tenantOfToken } from './jwtClaims';

/** Waits before "/staff/" is loaded after closing the window, for windows that may not be closed. */
const closeFallbackMs = 150;

function activeRecord(state: PersistedState): SessionRecord | null {
  return state.sessions.find((r) => r.id === state.activeId) ?? state.sessions[0] ?? null;
}

export function buildSnapshot(persisted: PersistedState, support: SessionRecord | null): SessionSnapshot {
  const effective = support ?? activeRecord(persisted);
  const accounts: AccountEntry[] = persisted.sessions.map((record) => ({
    id: record.id,
    name: typeof record.user.name === 'string' && record.user.name !== '' ? record.user.name : '—',
    company: record.company,
    avatarUrl: typeof record.user.avatarUrl === 'string' ? record.user.avatarUrl : null,
    active: support === null && record.id === persisted.activeId,
  }));
  return {
    accessToken: effective?.accessToken ?? null,
    refreshToken: effective?.refreshToken ?? null,
    user: effective?.user ?? null,
    company: effective?.company ?? null,
    scope: effective?.scope ?? null,
    impersonated: support !== null,
    accounts,
    persisted,
    support,
  };
}

const jsonHeaders = { 'Content-Type': 'application/json' };

/** Renewals of all tabs of this browser run one at a time, so a refresh token is never sent twice. */
function withRenewalLock(work: () => Promise<boolean>): Promise<boolean> {
  const locks = typeof navigator !== 'undefined' ? navigator.locks : undefined;
  if (!locks) return work();
  return locks.request('velmo-auth-renewal', work).then((renewed: boolean | Promise<boolean>) => renewed);
}

async function readJson(response: Response): Promise<unknown> {
  try {
    const text = await response.text();
    return text ? (JSON.parse(text) as unknown) : null;
  } catch {
    return null;
  }
}

const noMethods: SignInMethods = {
  companyCreation: false,
  emailRegistration: false,
  yandex: false,
  yandexWeb: false,
  yandexClientId: '',
  yandexRedirectUri: '',
  max: false,
};

function methodsFrom(body: unknown): SignInMethods {
  const source = (typeof body === 'object' && body !== null ? body : {}) as Record<string, unknown>;
  // A flag counts as on only when it is exactly true.
  const on = (name: string) => source[name] === true;
  const text = (name: string) => (typeof source[name] === 'string' ? (source[name] as string) : '');
  return {
    companyCreation: on('companyCreation'),
    emailRegistration: on('emailRegistration'),
    yandex: on('yandex'),
    yandexWeb: on('yandexWeb'),
    yandexClientId: text('yandexClientId'),
    yandexRedirectUri: text('yandexRedirectUri'),
    max: on('max'),
  };
}

export function createSessionStore() {
  let persisted = loadPersistedState();
  let support = loadSupportRecord();
  const store = createStore<SessionSnapshot>(buildSnapshot(persisted, support));
  let renewal: Promise<boolean> | null = null;
  let signingOut: Promise<void> | null = null;
  /** Continuation token of a password sign-in that needs a second factor or a company choice. */
  let continuation: string | null = null;

  function pruneCaches() {
    const ids = new Set(storedSessionIds());
    for (const record of persisted.sessions) ids.add(record.id);
    if (support) ids.add(support.id);
    void pruneAccountCaches(ids);
  }

  function commit() {
    store.setState(buildSnapshot(persisted, support));
    if (support) saveSupportRecord(support);
    else savePersistedState(persisted);
    pruneCaches();
  }

  /** A completed sign-in: an existing record of the same account is replaced in place, else appended. */
  function addSignIn(record: SessionRecord) {
    const at = persisted.sessions.findIndex((r) => r.id === record.id);
    const sessions = [...persisted.sessions];
    if (at >= 0) sessions[at] = record;
    else sessions.push(record);
    persisted = { sessions, activeId: record.id };
  }

  /**
   * A renewal answer replaces the record it renewed (the answer may name another company, so the id
   * can change). A record signed out while the renewal ran stays signed out.
   */
  function applyRenewal(renewed: SessionRecord, next: SessionRecord): boolean {
    if (!persisted.sessions.some((r) => r.id === renewed.id)) return false;
    const wasActive = activeRecord(persisted)?.id === renewed.id;
    const sessions = persisted.sessions.filter((r) => r.id !== renewed.id || r.id === next.id);
    const at = sessions.findIndex((r) => r.id === next.id);
    if (at >= 0) sessions[at] = next;
    else sessions.push(next);
    persisted = { sessions, activeId: wasActive ? next.id : persisted.activeId };
    return true;
  }

  function refresh(): Promise<boolean> {
    const record = support ? null : activeRecord(persisted);
    if (!record?.refreshToken) return Promise.resolve(false);
    if (renewal) return renewal;
    renewal = withRenewalLock(async () => {
      try {
        // Another tab of this browser may have renewed the same account meanwhile: its refresh token
        // is spent then, so take the tokens it stored instead of being refused for reusing ours.
        const stored = readPersistedState().sessions.find((r) => r.id === record.id);
        if (stored?.refreshToken && stored.refreshToken !== record.refreshToken) {
          if (!applyRenewal(record, { ...record, ...stored })) return false;
          commit();
          return true;
        }
        const refreshToken = record.refreshToken;
        const response = await apiFetch(apiUrl('/auth/refresh'), {
          method: 'POST',
          headers: jsonHeaders,
          body: JSON.stringify({ refresh_token: refreshToken }),
        });
        if (!response.ok) return false;
        const next = recordFromSignIn(await readJson(response));
        if (!next || !applyRenewal(record, next)) return false;
        commit();
        return true;
      } catch {
        return false;
      } finally {
        renewal = null;
      }
    });
    return renewal;
  }

  function setUser(user: SessionUser) {
    if (support) {
      support = { ...support, user };
    } else {
      const current = activeRecord(persisted);
      if (!current) return;
      persisted = {
        ...persisted,
        sessions: persisted.sessions.map((r) => (r === current ? { ...r, user } : r)),
      };
    }
    commit();
  }

  function setActive(id: string): boolean {
    if (support || !persisted.sessions.some((r) => r.id === id)) return false;
    persisted = { ...persisted, activeId: id };
    commit();
    return true;
  }

  function activate(id: string): boolean {
    const done = setActive(id);
    if (done) pageNavigation.load(cabinetAddress);
    return done;
  }

  async function removeAccount(id: string): Promise<void> {
    // Support mode leaves the persisted accounts untouched.
    if (support) return;
    const removed = persisted.sessions.find((r) => r.id === id);
    if (!removed) return;
    const wasActive = activeRecord(persisted)?.id === id;
    const remaining = persisted.sessions.filter((r) => r.id !== id);
    persisted = {
      sessions: remaining,
      activeId: wasActive ? (remaining[0]?.id ?? null) : persisted.activeId,
    };
    const hooksDone = runSignOutHooks([removed], remaining.length === 0);
    commit();
    await hooksDone;
    if (wasActive) pageNavigation.load(remaining.length > 0 ? cabinetAddress : loginAddress);
  }

  function exitImpersonation() {
    if (!support) return;
    removeSupportRecord();
    support = null;
    persisted = readPersistedState();
    commit();
    pageNavigation.closeWindow();
    setTimeout(() => pageNavigation.load(staffAddress), closeFallbackMs);
  }

  function logout(redirect = true): Promise<void> {
    if (support) {
      exitImpersonation();
      return Promise.resolve();
    }
    // Concurrent failures (several calls whose renewal failed) sign out once.
    if (signingOut) return signingOut;
    const hooksDone = runSignOutHooks(persisted.sessions, true);
    removePersistedState();
    persisted = emptyState();
    continuation = null;
    commit();
    signingOut = hooksDone
      .then(() => {
        if (redirect) pageNavigation.load(loginAddress);
      })
      .finally(() => {
        signingOut = null;
      });
    return signingOut;
  }

  async function enterImpersonation(token: string): Promise<boolean> {
    let user: unknown;
    try {
      const response = await apiFetch(apiUrl('/users/me'), {
        headers: { Authorization: `Bearer ${token}` },
      });
      if (!response.ok) return false;
      user = await readJson(response);
    } catch {
      return false;
    }
    if (typeof user !== 'object' || user === null) return false;
    const company = tenantOfToken(token);
    support = {
      id: sessionKey((user as SessionUser).id, company),
      accessToken: token,
      refreshToken: null,
      user: user as SessionUser,
      company,
      scope: null,
    };
    commit();
    return true;
  }

  function markSuspended() {
    if (support) {
      if (support.scope === 'support') return;
      support = { ...support, scope: 'support' };
    } else {
      const current = activeRecord(persisted);
      if (!current || current.scope === 'support') return;
      persisted = {
        ...persisted,
        sessions: persisted.sessions.map((r) => (r === current ? { ...r, scope: 'support' } : r)),
      };
    }
    commit();
  }

  async function login(loginName: string, password: string, company?: string): Promise<LoginStatus> {
    const body: Record<string, string> = { login: loginName, password };
    if (company) body.company = company;
    const response = await apiFetch(apiUrl('/auth/login'), {
      method: 'POST',
      headers: jsonHeaders,
      body: JSON.stringify(body),
    });
    const answer = await readJson(response);
    const status = response.status;
    if (!response.ok) {
      throw new ApiError(
        status,
        apiErrorMessage(answer) || `Ошибка запроса (${status})`,
        errorCode(answer),
        answer ?? undefined,
      );
    }
    const result = (answer ?? {}) as Record<string, unknown>;
    if (result.requires_totp === true) {
      continuation = typeof result.totp_token === 'string' ? result.totp_token : null;
      return 'requires_totp';
    }
    if (result.requires_company_selection === true) {
      if (typeof result.totp_token === 'string') continuation = result.totp_token;
      return 'select_company';
    }
    const record = recordFromSignIn(result);
    if (!record) throw new ApiError(status, `Ошибка запроса (${status})`, 'invalid_response', answer);
    // A sign-in in this tab ends its support mode, as a sign-in through the sign-in page does.
    if (support) {
      removeSupportRecord();
      support = null;
    }
    continuation = null;
    addSignIn(record);
    commit();
    return 'ok';
  }

  async function methods(): Promise<SignInMethods> {
    try {
      const response = await apiFetch(apiUrl('/auth/methods'));
      if (!response.ok) return { ...noMethods };
      return methodsFrom(await readJson(response));
    } catch {
      return { ...noMethods };
    }
  }

  pruneCaches();

  const snapshot = () => store.getState();
  const roles = (): string[] => {
    const list = snapshot().user?.availableRoles;
    return Array.isArray(list) ? list.filter((r): r is string => typeof r === 'string') : [];
  };

  return {
    snapshot,
    subscribe: store.subscribe,
    isAuthenticated: () => Boolean(snapshot().accessToken && snapshot().user),
    roles,
    hasRole: (slugs: string | readonly string[]) => {
      const held = roles();
      return (typeof slugs === 'string' ? [slugs] : slugs).some((slug) => held.includes(slug));
    },
    accountCount: () => persisted.sessions.length,
    refresh,
    setUser,
    setActive,
    activate,
    removeAccount,
    logout,
    enterImpersonation,
    exitImpersonation,
    markSuspended,
    login,
    methods,
    /** The continuation token kept by the last `login` that needs a second factor or a company. */
    continuation: () => continuation,
    /** Id of the persisted record in effect; null while impersonated or signed out. */
    activeAccountId: () => (support ? null : (activeRecord(persisted)?.id ?? null)),
  };
}

export type SessionStore = ReturnType<typeof createSessionStore>;

export const sessionStore: SessionStore = createSessionStore();

/** Name of a per-account browser cache of the active account; nothing while impersonated. */
export function accountCacheName(name: string): string | null {
  const id = sessionStore.activeAccountId();
  return id === null ? null : `acct:${id}:${name}`;
}
