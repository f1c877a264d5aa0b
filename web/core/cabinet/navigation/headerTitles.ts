// The title over the workspace: pages outside the sidebar have their own, the others take the label
// of the active sidebar item.
import { bareCabinetPath } from './cabinetPath';
import { activeNavItem, type NavGroup } from './navSections';

/** A page's own header title, for every path under the prefix. */
export type HeaderTitle = readonly [prefix: string, title: string];

export const defaultHeaderTitle = 'Кабинет';

/** The titles in the order they are tried: the most specific prefix first. */
export function orderHeaderTitles(titles: readonly HeaderTitle[]): HeaderTitle[] {
  return [...titles].sort((a, b) => b[0].length - a[0].length);
}

/** The header of a path: the first matching own title, else the active sidebar item's label. */
export function headerTitleOf(
  tables: { headerTitles: readonly HeaderTitle[]; navSections: readonly NavGroup[] },
  path: string,
): string {
  const bare = bareCabinetPath(path);
  const own = tables.headerTitles.find(([prefix]) => bare.startsWith(prefix));
  if (own) return own[1];
  return activeNavItem(tables.navSections, bare)?.label ?? defaultHeaderTitle;
}
