// The one table of page addresses. The build writes one index.html per folder route
// (and the file routes as they stand); the client router reads the same table.

export interface PageRoute {
  /** Address as the browser sees it: folders end with "/", files name the file. */
  path: string;
  /** Document title before the page script runs. */
  title: string;
}

export const productName = 'Velmo';

/**
 * Every address of the cabinet. Each is a page folder of the export; all of them load the cabinet,
 * whose workspace opens the address in its tab.
 */
export const cabinetPagePaths: readonly string[] = [
  '/cabinet/',
  '/cabinet/objects/',
  '/cabinet/objects/view/',
  '/cabinet/objects/lifts/',
  '/cabinet/objects/lift/',
  '/cabinet/objects/constructor/',
  '/cabinet/tickets/',
  '/cabinet/tickets/history/',
  '/cabinet/tickets/proposed/',
  '/cabinet/tickets/view/',
  '/cabinet/tickets/create/',
  '/cabinet/chat/',
  '/cabinet/chat/view/',
  '/cabinet/work/',
  '/cabinet/work/plan/',
  '/cabinet/work/setup/',
  '/cabinet/work/inspections/',
  '/cabinet/work/inspections/view/',
  '/cabinet/work/maintenance/',
  '/cabinet/work/maintenance/view/',
  '/cabinet/keys/',
  '/cabinet/keys/view/',
  '/cabinet/calendar/',
  '/cabinet/calendar/shift/',
  '/cabinet/journals/',
  '/cabinet/journals/inspections/',
  '/cabinet/journals/inspections/view/',
  '/cabinet/journals/tickets/',
  '/cabinet/journals/keys/',
  '/cabinet/journals/keys/view/',
  '/cabinet/journals/setup/',
  '/cabinet/maintenance/',
  '/cabinet/maintenance/journal/',
  '/cabinet/maintenance/view/',
  '/cabinet/maintenance/history/',
  '/cabinet/maintenance/plan/',
  '/cabinet/maintenance/plan/archive/',
  '/cabinet/contracts/',
  '/cabinet/contracts/view/',
  '/cabinet/documents/',
  '/cabinet/reports/',
  '/cabinet/reports/view/',
  '/cabinet/analytics/',
  '/cabinet/company/',
  '/cabinet/company/roles/',
  '/cabinet/company/districts/',
  '/cabinet/company/dispatcher/',
  '/cabinet/team/',
  '/cabinet/team/view/',
  '/cabinet/fleet/',
  '/cabinet/call-recordings/',
  '/cabinet/admin/',
  '/cabinet/admin/objects/',
  '/cabinet/admin/objects/import/',
  '/cabinet/admin/qr-codes/',
  '/cabinet/connect/',
  '/cabinet/connect/transfer/',
  '/cabinet/profile/',
  '/cabinet/privacy/',
  '/cabinet/sessions/',
  '/cabinet/settings/',
  '/cabinet/settings/notifications/',
  '/cabinet/onboarding/',
];

export const pageRoutes: readonly PageRoute[] = [
  ...cabinetPagePaths.map((path) => ({ path, title: 'Кабинет — Velmo' })),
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
