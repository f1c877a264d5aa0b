// The tab workspace of one account and company. Section pages open as tabs; the browser history
// follows the active tab.
import { createContext, useContext, useEffect, useLayoutEffect, useState, type ReactNode } from 'react';
import { useStore } from '../../store/useStore';
import { AreasContext } from '../areas/AreasContext';
import type { AreaRegistry } from '../areas/registry';
import { splitAddress } from '../navigation/cabinetPath';
import { defaultHeaderTitle, headerTitleOf } from '../navigation/headerTitles';
import { linkToTakeOver } from './linkTakeover';
import { createWorkspaceController, type WorkspaceController } from './workspaceController';
import { activeTab } from './workspaceModel';

const ControllerContext = createContext<WorkspaceController | null>(null);

/** The workspace the frame around it reads (tabs, active page, header slot). */
export function useWorkspaceController(): WorkspaceController {
  const controller = useContext(ControllerContext);
  if (!controller) throw new Error('useWorkspaceController is used outside CabinetWorkspace');
  return controller;
}

/** The document title of an address when its page names none. */
export function defaultDocumentTitle(areas: AreaRegistry, path: string): string {
  const title = headerTitleOf(areas, path);
  return title === defaultHeaderTitle ? 'Кабинет — Velmo' : `${title} — Кабинет`;
}

export function CabinetWorkspace({ areas, children }: { areas: AreaRegistry; children: ReactNode }) {
  const [controller] = useState(() => createWorkspaceController());

  useEffect(() => {
    const onClick = (event: MouseEvent) => {
      const link = linkToTakeOver(event);
      if (!link) return;
      event.preventDefault();
      controller.open(link.address, { fromSidebar: link.fromSidebar });
    };
    const onHistory = () => controller.followHistory();
    document.addEventListener('click', onClick);
    window.addEventListener('popstate', onHistory);
    window.addEventListener('hashchange', onHistory);
    const restoration = window.history.scrollRestoration;
    // Each tab keeps its own scroll position; the browser's restoration would fight it.
    window.history.scrollRestoration = 'manual';
    return () => {
      document.removeEventListener('click', onClick);
      window.removeEventListener('popstate', onHistory);
      window.removeEventListener('hashchange', onHistory);
      window.history.scrollRestoration = restoration;
    };
  }, [controller]);

  const active = useStore(controller.state, activeTab);
  const pageTitle = useStore(controller.meta, (m) => m.byTab[active.id]?.title);
  useEffect(() => {
    document.title = pageTitle || defaultDocumentTitle(areas, splitAddress(active.url).path);
  }, [areas, pageTitle, active.url]);

  // The tab that becomes active again gets back its scroll position.
  useLayoutEffect(() => {
    controller.host.scrollTo(controller.savedScroll(active.id));
  }, [controller, active.id]);

  return (
    <AreasContext.Provider value={areas}>
      <ControllerContext.Provider value={controller}>{children}</ControllerContext.Provider>
    </AreasContext.Provider>
  );
}
