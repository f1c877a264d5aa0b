import { createElement, lazy, Suspense, useEffect, useRef, type ComponentType } from 'react';
import { findRoute, pageRoutesOf } from '../routes/paths';
import { pageModulesOf } from '../routes/pages';
import { followHistory, inAppLocation } from '../core/navigation/inAppNavigation';
import { useStore } from '../core/store/useStore';
import { ToastProvider } from '../core/ui/Toast';
import { cabinetAreas } from './cabinetAreas';

const pageRoutes = pageRoutesOf(cabinetAreas.paths);
const pageModules = pageModulesOf(cabinetAreas.paths);

// One lazy page per module loader: addresses served by the same page keep it mounted when the
// address changes in place.
const lazyByLoader = new Map<unknown, ComponentType>();
const pages = Object.fromEntries(
  Object.entries(pageModules).map(([path, load]) => {
    if (!lazyByLoader.has(load)) lazyByLoader.set(load, lazy(load));
    return [path, lazyByLoader.get(load)!];
  }),
);

/** The page of an address from the route table; unknown addresses get the 404 page. */
export function pageFor(pathname: string): ComponentType {
  const route = findRoute(pageRoutes, pathname);
  return (route && pages[route.path]) || pages['/404/'];
}

const selectPathname = (location: { pathname: string }) => location.pathname;

// Every page folder loads this script; the page follows the address when it changes in place
// (in-app navigation, back and forward). Notices (toast.show) work on every page.
export function App() {
  const pathname = useStore(inAppLocation, selectPathname);
  const Page = pageFor(pathname);

  useEffect(() => followHistory(), []);

  // A page that replaced another gets its own title; a page keeps charge of its title otherwise.
  const shown = useRef(Page);
  useEffect(() => {
    if (shown.current === Page) return;
    shown.current = Page;
    const route = findRoute(pageRoutes, window.location.pathname);
    if (route) document.title = route.title;
  }, [Page]);

  return (
    <ToastProvider>
      <Suspense fallback={null}>{createElement(Page)}</Suspense>
    </ToastProvider>
  );
}
