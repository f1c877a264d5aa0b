// The sidebar's sections: what each item opens, the right it needs and when it is the active one.
// The items themselves are declared by the areas' manifests; the registry groups and orders them.
import type { RightKey } from '../access/rightsVocabulary';
import { bareCabinetPath } from './cabinetPath';

export type NavIconName =
  | 'home'
  | 'connect'
  | 'building'
  | 'article'
  | 'wrench'
  | 'key-alt'
  | 'calendar'
  | 'journal'
  | 'file-text'
  | 'notes'
  | 'chart'
  | 'message'
  | 'briefcase'
  | 'users'
  | 'car'
  | 'shield'
  | 'headphone'
  | 'lock';

export interface NavItem {
  /** Names the item for counters and tests. */
  id: string;
  label: string;
  href: string;
  icon: NavIconName;
  /** The right that shows the item; items without one are always shown. */
  right?: RightKey;
  /** Whether the item is active for a path without its trailing "/". */
  isActive(path: string): boolean;
}

export interface NavGroup {
  /** Null for the items above the groups. */
  title: NavGroupTitle;
  items: readonly NavItem[];
}

/** The sidebar's groups in their order; the items of each come from the areas' manifests. */
export const navGroupTitles = [null, 'Работа', 'Связь', 'Управление'] as const;

export type NavGroupTitle = (typeof navGroupTitles)[number];

/** An activity rule: the path starts with one of the prefixes. */
export const pathStartsWith =
  (...prefixes: string[]) =>
  (path: string) =>
    prefixes.some((prefix) => path.startsWith(prefix));

/** The groups and items a person sees: items whose right is held, groups with at least one item. */
export function visibleNavSections(
  sections: readonly NavGroup[],
  canNav: (right: string) => boolean,
): NavGroup[] {
  return sections
    .map((group) => ({ ...group, items: group.items.filter((item) => !item.right || canNav(item.right)) }))
    .filter((group) => group.items.length > 0);
}

/** The active item: the first whose rule matches the path (a trailing "/" does not count). */
export function activeNavItem(sections: readonly NavGroup[], path: string): NavItem | undefined {
  const bare = bareCabinetPath(path);
  for (const group of sections) {
    const item = group.items.find((candidate) => candidate.isActive(bare));
    if (item) return item;
  }
  return undefined;
}
