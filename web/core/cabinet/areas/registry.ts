// The registry of the cabinet's areas: every page address, sidebar item, route right, header title
// and API group, read from the manifests. It is plain data (no React, no page module is loaded), so
// the build reads the same registry in Node to write one page folder per address.
import { orderRouteRights, type RouteRight } from '../access/routeRights';
import { orderHeaderTitles, type HeaderTitle } from '../navigation/headerTitles';
import { navGroupTitles, type NavGroup } from '../navigation/navSections';
import { coreArea } from './coreArea';
import type { AreaManifest, AreaPage, AreaQuickAction, AreaSearchProvider } from './types';

export interface AreaRegistry {
  /** The cabinet's own area first, then the areas in the order they were given. */
  areas: readonly AreaManifest[];
  pages: readonly AreaPage[];
  /** Every cabinet address: one page folder of the export each. */
  paths: readonly string[];
  /** The page of a path (with or without its trailing "/"). */
  pageOf(path: string): AreaPage | undefined;
  /** The area that declares a page address. */
  areaOf(path: string): AreaManifest | undefined;
  navSections: readonly NavGroup[];
  /** Most specific prefix first. */
  routeRights: readonly RouteRight[];
  /** Most specific prefix first. */
  headerTitles: readonly HeaderTitle[];
  /** The areas' groups of named calls; the core's own groups stay in core/api/catalog. */
  apiGroups: Readonly<Record<string, object>>;
  /** The search groups the areas feed, in their order. */
  searchProviders: readonly AreaSearchProvider[];
  quickActions: readonly AreaQuickAction[];
}

function fail(message: string): never {
  throw new Error(`Разделы кабинета: ${message}`);
}

function unique(kind: string, values: readonly string[]): void {
  const seen = new Set<string>();
  for (const value of values) {
    if (seen.has(value)) fail(`${kind} «${value}» объявлен дважды`);
    seen.add(value);
  }
}

/** Builds the registry; a page address, area, sidebar item or API group declared twice is a fault. */
export function buildAreaRegistry(givenAreas: readonly AreaManifest[]): AreaRegistry {
  const areas: readonly AreaManifest[] = [coreArea, ...givenAreas];
  unique(
    'раздел',
    areas.map((area) => area.name),
  );

  const pages = areas.flatMap((area) => area.pages);
  for (const page of pages) {
    if (!/^\/cabinet\/([a-z0-9-]+\/)*$/.test(page.path)) fail(`адрес «${page.path}» не папка под /cabinet/`);
  }
  unique(
    'адрес',
    pages.map((page) => page.path),
  );
  const pageByPath = new Map(pages.map((page) => [page.path, page]));
  const areaByPath = new Map(areas.flatMap((area) => area.pages.map((page) => [page.path, area] as const)));
  const folder = (path: string) => (path.endsWith('/') ? path : `${path}/`);

  const entries = areas.flatMap((area) => area.nav ?? []);
  unique(
    'пункт меню',
    entries.map((entry) => entry.id),
  );
  const navSections: NavGroup[] = navGroupTitles
    .map((title) => ({
      title,
      items: entries
        .filter((entry) => entry.group === title)
        .sort((a, b) => a.order - b.order)
        .map(({ id, label, href, icon, right, isActive }) => ({ id, label, href, icon, right, isActive })),
    }))
    .filter((group) => group.items.length > 0);

  const routeRights = orderRouteRights(areas.flatMap((area) => area.rights ?? []));
  unique(
    'префикс прав',
    routeRights.map((row) => row.prefix),
  );
  const headerTitles = orderHeaderTitles(areas.flatMap((area) => area.headerTitles ?? []));
  unique(
    'префикс заголовка',
    headerTitles.map(([prefix]) => prefix),
  );

  const apiGroups = areas.flatMap((area): [string, object][] => Object.entries(area.api ?? {}));
  unique(
    'группа API',
    apiGroups.map(([name]) => name),
  );

  const searchProviders = areas.flatMap((area) => area.search ?? []).sort((a, b) => a.order - b.order);
  unique(
    'группа поиска',
    searchProviders.map((provider) => provider.id),
  );
  const quickActions = areas.flatMap((area) => area.quickActions ?? []);
  unique(
    'действие',
    quickActions.map((action) => action.id),
  );

  return {
    areas,
    pages,
    paths: pages.map((page) => page.path),
    pageOf: (path) => pageByPath.get(folder(path)),
    areaOf: (path) => areaByPath.get(folder(path)),
    navSections,
    routeRights,
    headerTitles,
    apiGroups: Object.fromEntries(apiGroups),
    searchProviders,
    quickActions,
  };
}

/** What keeps a page alive inside its tab: its shared instance, else its own address. */
export function pageInstanceKey(page: AreaPage): string {
  return page.instance ?? page.path;
}
