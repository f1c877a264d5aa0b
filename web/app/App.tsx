import { lazy, Suspense, type ComponentType } from 'react';
import { findRoute } from '../routes/paths';
import { pageModules } from '../routes/pages';
import { ToastProvider } from '../core/ui/Toast';

const pages = Object.fromEntries(Object.entries(pageModules).map(([path, load]) => [path, lazy(load)]));

/** The page of an address from the route table; unknown addresses get the 404 page. */
export function pageFor(pathname: string): ComponentType {
  const route = findRoute(pathname);
  return (route && pages[route.path]) || pages['/404/'];
}

// Every page folder loads this script once, so the page is chosen once per load.
// Notices (toast.show) work on every page.
export function App({ page: Page }: { page: ComponentType }) {
  return (
    <ToastProvider>
      <Suspense fallback={null}>
        <Page />
      </Suspense>
    </ToastProvider>
  );
}
