// The tabs of the workspace as plain data: which tab an address opens in, returning to tabs, closing
// and moving between them. The view in CabinetWorkspace applies these and writes the history.
import { bareCabinetPath, splitAddress } from '../navigation/cabinetPath';
import { chatKey, homeKey, homeTitle, sectionKeyOf, tabTitleOf } from '../navigation/sectionKeys';

export interface WorkspaceTab {
  /** The section key. */
  id: string;
  title: string;
  /** Path, query and fragment under "/cabinet/". */
  url: string;
}

export interface WorkspaceState {
  /** The home tab is always the first. */
  tabs: WorkspaceTab[];
  activeId: string;
  /** Where a return to the chat tab goes. */
  lastChatUrl: string | null;
}

export const homeAddress = '/cabinet/';

export const homeTab: WorkspaceTab = { id: homeKey, title: homeTitle, url: homeAddress };

/** An address with its folder path ending in "/", the way the export names its pages. */
export function normalizeAddress(address: string): string {
  const { path, search, hash } = splitAddress(address);
  const folder = path.endsWith('/') ? path : `${path}/`;
  return `${folder}${search}${hash}`;
}

function tabFor(address: string): WorkspaceTab {
  const key = sectionKeyOf(splitAddress(address).path);
  return { id: key, title: tabTitleOf(key, splitAddress(address).path), url: address };
}

/** The workspace of a page loaded at an address: the home tab and, unless it is home, the address's tab. */
export function startWorkspace(address: string): WorkspaceState {
  const url = normalizeAddress(address);
  const tab = tabFor(url);
  if (tab.id === homeKey) return { tabs: [{ ...homeTab, url }], activeId: homeKey, lastChatUrl: null };
  return { tabs: [homeTab, tab], activeId: tab.id, lastChatUrl: tab.id === chatKey ? url : null };
}

/**
 * A section address with nothing after it: "/cabinet/tickets/" or the roles page, with no query or
 * fragment. Following one to another tab returns to that tab as it was.
 */
export function isBareSection(address: string): boolean {
  const { path, search, hash } = splitAddress(address);
  if (search || hash) return false;
  const bare = bareCabinetPath(path);
  return /^\/cabinet\/[^/]+$/.test(bare) || bare === '/cabinet/company/roles';
}

export interface OpenOptions {
  /** A click on a sidebar link. */
  fromSidebar?: boolean;
  /** Back, forward and fragment changes: the address as it stands, no return to the tab's own. */
  exact?: boolean;
}

/** Opens a cabinet address: in the tab of its section (returning to it where the rules say so), or in a new tab. */
export function openAddress(
  state: WorkspaceState,
  address: string,
  options: OpenOptions = {},
): WorkspaceState {
  const url = normalizeAddress(address);
  const { search, hash } = splitAddress(url);
  const opened = tabFor(url);
  const existing = state.tabs.find((tab) => tab.id === opened.id);

  if (!existing) {
    return {
      tabs: [...state.tabs, opened],
      activeId: opened.id,
      lastChatUrl: opened.id === chatKey ? url : state.lastChatUrl,
    };
  }

  const returns =
    !options.exact &&
    ((options.fromSidebar && !search && !hash) || (isBareSection(url) && existing.id !== state.activeId));
  const nextUrl = returns
    ? existing.id === chatKey
      ? (state.lastChatUrl ?? existing.url)
      : existing.url
    : url;
  return {
    tabs: state.tabs.map((tab) => (tab.id === existing.id ? { ...tab, url: nextUrl } : tab)),
    activeId: existing.id,
    lastChatUrl: existing.id === chatKey ? nextUrl : state.lastChatUrl,
  };
}

export function activateTab(state: WorkspaceState, id: string): WorkspaceState {
  if (state.activeId === id || !state.tabs.some((tab) => tab.id === id)) return state;
  return { ...state, activeId: id };
}

/**
 * Closes a tab. The home tab stays; closing the active tab activates the tab that now has its index,
 * or the last one.
 */
export function closeTab(state: WorkspaceState, id: string): WorkspaceState {
  const index = state.tabs.findIndex((tab) => tab.id === id);
  if (id === homeKey || index < 0) return state;
  const tabs = state.tabs.filter((tab) => tab.id !== id);
  const activeId = state.activeId === id ? (tabs[index] ?? tabs[tabs.length - 1]).id : state.activeId;
  return { ...state, tabs, activeId };
}

export type TabMove = 'previous' | 'next' | 'first' | 'last';

/** The tab a key on the tab strip moves to; left and right wrap around. */
export function tabAfterMove(state: WorkspaceState, fromId: string, move: TabMove): string {
  const count = state.tabs.length;
  const from = Math.max(
    0,
    state.tabs.findIndex((tab) => tab.id === fromId),
  );
  const index =
    move === 'first' ? 0 : move === 'last' ? count - 1 : (from + (move === 'next' ? 1 : -1) + count) % count;
  return state.tabs[index].id;
}

export function activeTab(state: WorkspaceState): WorkspaceTab {
  return state.tabs.find((tab) => tab.id === state.activeId) ?? state.tabs[0];
}
