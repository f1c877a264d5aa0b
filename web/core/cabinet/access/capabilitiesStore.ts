// The signed-in person's rights in the active company. Screens assume a right is granted until the
// rights are loaded (the sidebar leans on the last known rights of the account meanwhile).
import { companyApi, type Capabilities } from '../../api/catalog/companyApi';
import { sessionKey } from '../../auth/sessionKey';
import { sessionStore } from '../../auth/sessionStore';
import type { SessionSnapshot } from '../../auth/sessionTypes';
import { registerSignOutHook } from '../../auth/signOutHooks';
import { createStore, type ReadableStore } from '../../store/createStore';
import { readRightsHint, removeRightsHints, writeRightsHint } from './rightsHint';

export interface CapabilitiesState {
  perms: string[];
  /** Role slugs whose holders are field performers; null when the server did not say. */
  performerRoleSlugs: string[] | null;
  /** True after the first successful load for the current account. */
  ready: boolean;
  /** The last known rights of the account, used until the rights are loaded. */
  hint: string[] | null;
}

/** A frame of the live channel. */
export interface LiveFrame {
  event: string;
  payload?: unknown;
}

/** Delivers live frames to the handler until the returned function is called. */
export type LiveSubscribe = (handler: (frame: LiveFrame) => void) => () => void;

export interface CapabilitiesDeps {
  fetchCapabilities: () => Promise<Capabilities>;
  session: ReadableStore<SessionSnapshot>;
}

/** Who the rights belong to; the support mode of a tab is an account of its own. */
function accountOf(snapshot: SessionSnapshot): string | null {
  if (!snapshot.accessToken) return null;
  return `${snapshot.impersonated ? 'support' : 'own'}|${sessionKey(snapshot.user?.id, snapshot.company)}`;
}

/**
 * Where this tab keeps the rights hint: its own account's `sessionKey` as the snapshot shows it (not
 * the stored active account, which another tab may have changed), and nowhere in support mode.
 */
function hintKeyOf(snapshot: SessionSnapshot): string | null {
  if (!snapshot.accessToken || snapshot.impersonated) return null;
  return sessionKey(snapshot.user?.id, snapshot.company);
}

function stringList(value: unknown): string[] | null {
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : null;
}

export function createCapabilitiesStore(deps: CapabilitiesDeps) {
  const initialHintKey = hintKeyOf(deps.session.getState());
  const store = createStore<CapabilitiesState>({
    perms: [],
    performerRoleSlugs: null,
    ready: false,
    hint: initialHintKey ? readRightsHint(initialHintKey) : null,
  });
  let account = accountOf(deps.session.getState());
  /** Version of the last applied answer for `account`; a lower one is stale. */
  let appliedVersion: number | null = null;
  let wired = false;

  /** Another account or company starts from nothing: its own hint, no rights, no version yet. */
  function follow(snapshot: SessionSnapshot) {
    const next = accountOf(snapshot);
    if (next === account) return;
    account = next;
    appliedVersion = null;
    const hintKey = hintKeyOf(snapshot);
    store.setState({
      perms: [],
      performerRoleSlugs: null,
      ready: false,
      hint: hintKey ? readRightsHint(hintKey) : null,
    });
  }

  deps.session.subscribe(() => follow(deps.session.getState()));

  async function load(): Promise<void> {
    const snapshot = deps.session.getState();
    follow(snapshot);
    const askedFor = account;
    const hintKey = hintKeyOf(snapshot);
    let answer: Capabilities;
    try {
      answer = await deps.fetchCapabilities();
    } catch {
      return;
    }
    // An answer for an account this tab has left since would mix two accounts' rights.
    if (askedFor !== account || typeof answer !== 'object' || answer === null) return;
    const version = typeof answer.version === 'number' ? answer.version : null;
    if (store.getState().ready && version !== null && appliedVersion !== null && version < appliedVersion)
      return;
    if (version !== null) appliedVersion = version;
    const perms = stringList(answer.perms) ?? [];
    store.setState({
      perms,
      performerRoleSlugs: stringList(answer.performer_role_slugs),
      ready: true,
    });
    if (hintKey) writeRightsHint(hintKey, perms);
  }

  function isCapabilitiesFrame(frame: LiveFrame): boolean {
    if (frame.event !== 'resource_changed') return false;
    const payload = frame.payload as { resource?: unknown } | null | undefined;
    return typeof payload === 'object' && payload !== null && payload.resource === 'capabilities';
  }

  /** Reloads on every "capabilities" change the live channel announces. Wired once per page. */
  function wire(subscribe: LiveSubscribe): void {
    if (wired) return;
    wired = true;
    subscribe((frame) => {
      if (isCapabilitiesFrame(frame)) void load();
    });
  }

  const can = (right: string) => store.getState().perms.includes(right);

  /** The sidebar's rule: before loading, the hint decides, and with no hint every right counts. */
  function canNav(right: string): boolean {
    return canNavIn(store.getState(), right);
  }

  function isPerformer(roleSlugs: readonly string[]): boolean {
    const known = store.getState().performerRoleSlugs;
    return known !== null ? roleSlugs.some((slug) => known.includes(slug)) : roleSlugs.includes('mechanic');
  }

  return {
    snapshot: store.getState,
    getState: store.getState,
    subscribe: store.subscribe,
    load,
    wire,
    can,
    canNav,
    isPerformer,
  };
}

/** `canNav` on a given state, for views that select the state. */
export function canNavIn(state: CapabilitiesState, right: string): boolean {
  if (state.ready) return state.perms.includes(right);
  return state.hint ? state.hint.includes(right) : true;
}

export type CapabilitiesStore = ReturnType<typeof createCapabilitiesStore>;

export const capabilitiesStore: CapabilitiesStore = createCapabilitiesStore({
  fetchCapabilities: companyApi.capabilities,
  session: { getState: sessionStore.snapshot, subscribe: sessionStore.subscribe },
});

registerSignOutHook((records) => removeRightsHints(records.map((r) => r.id)));
