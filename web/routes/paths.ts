// The one table of page addresses. The build writes one index.html per folder route
// (and the file routes as they stand); the client router reads the same table.

export interface PageRoute {
  /** Address as the browser sees it: folders end with "/", files name the file. */
  path: string;
  /** Document title before the page script runs. */
  title: string;
}

export const productName = 'Velmo';

export const pageRoutes: readonly PageRoute[] = [
  { path: '/cabinet/', title: 'Кабинет — Velmo' },
  { path: '/cabinet/profile/', title: 'Профиль — Velmo' },
  { path: '/login/', title: 'Вход — Velmo' },
  { path: '/link/', title: 'Вход по QR-коду — Velmo' },
  { path: '/403/', title: 'Доступ ограничен — Velmo' },
  { path: '/404/', title: 'Страница не найдена — Velmo' },
  { path: '/404.html', title: 'Страница не найдена — Velmo' },
  { path: '/server-error/', title: 'Ошибка загрузки — Velmo' },
  { path: '/design/', title: 'Дизайн-система — Velmo' },
  { path: '/desktop-preview/', title: 'Velmo' },
  { path: '/download/', title: 'Velmo на рабочем столе' },
];

/** The output file of a route inside the export, without a leading "/". */
export function routeFile(path: string): string {
  const bare = path.replace(/^\/+/, '');
  return bare === '' || bare.endsWith('/') ? `${bare}index.html` : bare;
}

/** Finds the route of a browser path: "/cabinet" and "/cabinet/" are the same page. */
export function findRoute(pathname: string): PageRoute | undefined {
  const exact = pageRoutes.find((r) => r.path === pathname);
  if (exact) return exact;
  const withSlash = pathname.endsWith('/') ? pathname : `${pathname}/`;
  return pageRoutes.find((r) => r.path === withSlash);
}
