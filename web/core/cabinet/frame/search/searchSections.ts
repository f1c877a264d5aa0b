// The "Разделы" group of the cabinet's search: the visible sidebar items, the shortcuts the rights
// allow (only to pages that exist), the areas' quick actions, and the person's own pages.
import type { RightKey } from '../../access/rightsVocabulary';
import type { AreaRegistry } from '../../areas/registry';
import { visibleNavSections } from '../../navigation/navSections';

export interface SectionEntry {
  id: string;
  label: string;
  href: string;
  /** Runs instead of opening `href` (an area's dialog). */
  run?: () => void;
}

const shortcuts: readonly { label: string; href: string; right: RightKey }[] = [
  { label: 'История заявок', href: '/cabinet/tickets/history', right: 'tickets.list' },
  { label: 'Журнал ТО', href: '/cabinet/maintenance', right: 'maintenance.view' },
  { label: 'План ТО', href: '/cabinet/maintenance/plan', right: 'maintenance.plan' },
  { label: 'Настройка журналов', href: '/cabinet/journals/setup', right: 'maintenance.plan' },
  {
    label: 'Прошлые записи из Excel',
    href: '/cabinet/maintenance/plan/archive',
    right: 'maintenance.archive',
  },
];

const ownPages: readonly { label: string; href: string }[] = [
  { label: 'Профиль', href: '/cabinet/profile' },
  { label: 'Приватность', href: '/cabinet/privacy' },
  { label: 'Настройки', href: '/cabinet/settings' },
  { label: 'Устройства', href: '/cabinet/sessions' },
];

export function searchSections(areas: AreaRegistry, can: (right: string) => boolean): SectionEntry[] {
  const allowed = (right?: string) => !right || can(right);
  const entries: SectionEntry[] = [
    ...visibleNavSections(areas.navSections, can).flatMap((group) =>
      group.items.map((item) => ({ id: `nav:${item.id}`, label: item.label, href: item.href })),
    ),
    ...areas.quickActions
      .filter((action) => allowed(action.right))
      .map((action) => ({
        id: `action:${action.id}`,
        label: action.label,
        href: action.href,
        run: action.run,
      })),
    ...shortcuts
      .filter((shortcut) => allowed(shortcut.right) && areas.pageOf(shortcut.href))
      .map((shortcut) => ({ id: `shortcut:${shortcut.href}`, label: shortcut.label, href: shortcut.href })),
    ...ownPages.map((page) => ({ id: `own:${page.href}`, label: page.label, href: page.href })),
  ];
  const seen = new Set<string>();
  return entries.filter((entry) => (seen.has(entry.label) ? false : (seen.add(entry.label), true)));
}

/** Entries whose label contains the query (trimmed, lower case); all of them without one. */
export function matchSections(entries: readonly SectionEntry[], query: string): SectionEntry[] {
  if (!query) return [...entries];
  return entries.filter((entry) => entry.label.toLowerCase().includes(query));
}
