// The workspace of one account and company: its tabs, the browser history they write, the pages'
// companions (title, counter, breadcrumbs) and the scroll position of each tab.
import { createStore, type Store } from '../../store/createStore';
import { isCabinetPath } from '../navigation/cabinetPath';
import {
  activateTab,
  activeTab,
  closeTab,
  openAddress,
  startWorkspace,
  tabAfterMove,
  type OpenOptions,
  type TabMove,
  type WorkspaceState,
} from './workspaceModel';

export interface Breadcrumb {
  label: string;
  href?: string;
}

/** What a page tells the frame about itself. */
export interface PageMeta {
  /** The document title while the tab is active. */
  title?: string;
  /** A number beside the tab's title. */
  counter?: number;
  breadcrumbs?: Breadcrumb[];
}

export type HistoryWrite = 'push' | 'replace' | 'none';

/** The browser facilities the workspace uses; tests give their own. */
export interface WorkspaceHost {
  currentAddress(): string;
  pushAddress(address: string): void;
  replaceAddress(address: string): void;
  /** Leaves the cabinet: a full page load. */
  leave(href: string): void;
  scrollY(): number;
  scrollTo(y: number): void;
  back(): void;
  forward(): void;
}

export const browserHost: WorkspaceHost = {
  currentAddress: () => `${window.location.pathname}${window.location.search}${window.location.hash}`,
  pushAddress: (address) => window.history.pushState(null, '', address),
  replaceAddress: (address) => window.history.replaceState(null, '', address),
  leave: (href) => window.location.assign(href),
  scrollY: () => window.scrollY,
  scrollTo: (y) => window.scrollTo(0, y),
  back: () => window.history.back(),
  forward: () => window.history.forward(),
};

export interface OpenRequest extends OpenOptions {
  /** A correction of the current address rather than a step the person can go back to. */
  replace?: boolean;
}

export function createWorkspaceController(host: WorkspaceHost = browserHost) {
  const state: Store<WorkspaceState> = createStore(startWorkspace(host.currentAddress()));
  const meta: Store<{ byTab: Record<string, PageMeta> }> = createStore({ byTab: {} });
  /** Where the active page's header buttons are rendered. */
  const headerSlot: Store<{ element: HTMLElement | null }> = createStore({
    element: null as HTMLElement | null,
  });
  const scrollPositions = new Map<string, number>();

  function commit(next: WorkspaceState, write: HistoryWrite) {
    const previous = state.getState();
    if (next === previous) return;
    if (next.activeId !== previous.activeId) scrollPositions.set(previous.activeId, host.scrollY());
    state.setState(next);
    const address = activeTab(next).url;
    if (write !== 'none' && address !== host.currentAddress()) {
      if (write === 'replace') host.replaceAddress(address);
      else host.pushAddress(address);
    }
  }

  // A page loaded at an address without its folder's "/" is corrected in place.
  if (activeTab(state.getState()).url !== host.currentAddress())
    host.replaceAddress(activeTab(state.getState()).url);

  /**
   * Opens an address: a cabinet address in its tab, anything else (another site, pages outside the
   * cabinet) by leaving the page.
   */
  function open(address: string, request: OpenRequest = {}) {
    const base = `${window.location.protocol}//${window.location.host}`;
    let url: URL;
    try {
      url = new URL(address, `${base}${host.currentAddress()}`);
    } catch {
      return;
    }
    const sameSite = url.protocol === window.location.protocol && url.host === window.location.host;
    if (!sameSite || !isCabinetPath(url.pathname)) {
      host.leave(url.href);
      return;
    }
    const target = `${url.pathname}${url.search}${url.hash}`;
    commit(openAddress(state.getState(), target, request), request.replace ? 'replace' : 'push');
  }

  /** Back, forward and fragment changes: the address re-opens in its tab; the history stays. */
  function followHistory() {
    commit(openAddress(state.getState(), host.currentAddress(), { exact: true }), 'none');
    const corrected = activeTab(state.getState()).url;
    if (corrected !== host.currentAddress()) host.replaceAddress(corrected);
  }

  function activate(id: string) {
    commit(activateTab(state.getState(), id), 'push');
  }

  function close(id: string) {
    commit(closeTab(state.getState(), id), 'push');
    dropMeta(id);
  }

  function move(fromId: string, direction: TabMove): string {
    const id = tabAfterMove(state.getState(), fromId, direction);
    activate(id);
    return id;
  }

  function setMeta(tabId: string, patch: PageMeta) {
    meta.setState(({ byTab }) => ({ byTab: { ...byTab, [tabId]: { ...byTab[tabId], ...patch } } }));
  }

  function dropMeta(tabId: string) {
    const { byTab } = meta.getState();
    if (!(tabId in byTab)) return;
    const rest = { ...byTab };
    delete rest[tabId];
    meta.setState({ byTab: rest });
  }

  return {
    state,
    meta,
    headerSlot,
    open,
    followHistory,
    activate,
    close,
    move,
    setMeta,
    dropMeta,
    /** Where the active tab was scrolled when it was last left. */
    savedScroll: (id: string) => scrollPositions.get(id) ?? 0,
    host,
  };
}

export type WorkspaceController = ReturnType<typeof createWorkspaceController>;
