// What a section page gets from its tab: its own address, whether it is the visible tab, navigation,
// and the companions that put its title, counter, breadcrumbs and buttons into the frame.
import { createContext, useContext, useEffect, useLayoutEffect, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { useStore } from '../../store/useStore';
import type { Breadcrumb, WorkspaceController } from './workspaceController';

/** push and replace go through the workspace; back and forward through the browser history. */
export interface PageRouter {
  push(address: string): void;
  replace(address: string): void;
  back(): void;
  forward(): void;
}

export interface WorkspaceContextValue {
  /** The tab's section key. */
  tabId: string;
  /** The tab's address: pages read their path and query from it, not from the address bar. */
  url: string;
  /** The tab is the visible one. */
  active: boolean;
  navigate(address: string, replace?: boolean): void;
  router: PageRouter;
  controller: WorkspaceController;
}

export const WorkspaceContext = createContext<WorkspaceContextValue | null>(null);

export function useWorkspace(): WorkspaceContextValue {
  const value = useContext(WorkspaceContext);
  if (!value) throw new Error('useWorkspace is used outside a workspace tab');
  return value;
}

/** The tab's address split into path, query and fragment. */
export function useTabLocation(): { pathname: string; query: URLSearchParams; hash: string } {
  const { url } = useWorkspace();
  const parsed = new URL(url, 'http://cabinet.invalid');
  return { pathname: parsed.pathname, query: parsed.searchParams, hash: parsed.hash };
}

export function usePageRouter(): PageRouter {
  return useWorkspace().router;
}

/** The document's title while this page's tab is active. */
export function usePageTitle(title: string | undefined): void {
  const { controller, tabId } = useWorkspace();
  useEffect(() => {
    controller.setMeta(tabId, { title });
    return () => controller.setMeta(tabId, { title: undefined });
  }, [controller, tabId, title]);
}

/** A number beside the tab's title (hidden at zero). */
export function usePageCounter(count: number | undefined): void {
  const { controller, tabId } = useWorkspace();
  useEffect(() => {
    controller.setMeta(tabId, { counter: count });
    return () => controller.setMeta(tabId, { counter: undefined });
  }, [controller, tabId, count]);
}

/** The path to this page; shown under the tab strip when it has more than one entry. */
export function useBreadcrumbs(breadcrumbs: readonly Breadcrumb[] | undefined): void {
  const { controller, tabId } = useWorkspace();
  const key = JSON.stringify(breadcrumbs ?? null);
  useLayoutEffect(() => {
    controller.setMeta(tabId, { breadcrumbs: JSON.parse(key) ?? undefined });
    return () => controller.setMeta(tabId, { breadcrumbs: undefined });
  }, [controller, tabId, key]);
}

/** The page's buttons in the frame's header, shown while its tab is active. */
export function PageHeaderActions({ children }: { children: ReactNode }) {
  const { controller, active } = useWorkspace();
  const element = useStore(controller.headerSlot, (s) => s.element);
  if (!active || !element) return null;
  return createPortal(children, element);
}
