// The table of page addresses. The build writes one index.html per folder route (and the file
// routes as they stand); the client router reads the same table. The cabinet's addresses come
// from the registry of its areas (app/cabinetAreas.ts).

export interface PageRoute {
  /** Address as the browser sees it: folders end with "/", files name the file. */
  path: string;
  /** Document title before the page script runs. */
  title: string;
}

export const productName = 'Velmo';

/** The document title of every cabinet address before the page script runs. */
export const cabinetPageTitle = 'Кабинет — Velmo';

/** The pages outside the cabinet. */
export const sitePageRoutes: readonly PageRoute[] = [
  { path: '/login/', title: 'Вход — Velmo' },
  { path: '/link/', title: 'Вход по QR-коду — Velmo' },
  { path: '/reset-password/', title: 'Новый пароль — Velmo' },
  { path: '/accept-invite/', title: 'Приглашение — Velmo' },
  { path: '/join/', title: 'Присоединение к команде — Velmo' },
  { path: '/403/', title: 'Доступ ограничен — Velmo' },
  { path: '/404/', title: 'Страница не найдена — Velmo' },
  { path: '/404.html', title: 'Страница не найдена — Velmo' },
  { path: '/server-error/', title: 'Ошибка загрузки — Velmo' },
  { path: '/design/', title: 'Дизайн-система — Velmo' },
  { path: '/desktop-preview/', title: 'Velmo' },
  { path: '/download/', title: 'Velmo на рабочем столе' },
];

/**
 * Every page of the export: the cabinet's addresses (from the registry of its areas, each a page
 * folder that loads the cabinet, whose workspace opens the address in its tab) and the other pages.
 */
export function pageRoutesOf(cabinetPaths: readonly string[]): PageRoute[] {
  return [...cabinetPaths.map((path) => ({ path, title: cabinetPageTitle })), ...sitePageRoutes];
}

/** The output file of a route inside the export, without a leading "/". */
export function routeFile(path: string): string {
  const bare = path.replace(/^\/+/, '');
  return bare === '' || bare.endsWith('/') ? `${bare}index.html` : bare;
}

/** Finds the route of a browser path: "/cabinet" and "/cabinet/" are the same page. */
export function findRoute(routes: readonly PageRoute[], pathname: string): PageRoute | undefined {
  const exact = routes.find((r) => r.path === pathname);
  if (exact) return exact;
  const withSlash = pathname.endsWith('/') ? pathname : `${pathname}/`;
  return routes.find((r) => r.path === withSlash);
}
