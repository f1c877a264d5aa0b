// The title over the workspace: pages outside the sidebar have their own, the others take the label
// of the active sidebar item.
import { bareCabinetPath } from './cabinetPath';
import { activeNavItem } from './navSections';

/** Titles of pages outside the sidebar; the first matching prefix wins. */
export const headerTitles: readonly (readonly [prefix: string, title: string])[] = [
  ['/cabinet/maintenance/plan', 'Журналы'],
  ['/cabinet/maintenance', 'Журнал ТО'],
  ['/cabinet/onboarding', 'Настройка компании'],
  ['/cabinet/company/districts', 'Районы'],
  ['/cabinet/profile', 'Профиль'],
  ['/cabinet/privacy', 'Приватность'],
  ['/cabinet/settings', 'Настройки'],
  ['/cabinet/sessions', 'Устройства'],
];

export const defaultHeaderTitle = 'Кабинет';

export function headerTitleOf(path: string): string {
  const bare = bareCabinetPath(path);
  const own = headerTitles.find(([prefix]) => bare.startsWith(prefix));
  if (own) return own[1];
  return activeNavItem(bare)?.label ?? defaultHeaderTitle;
}
