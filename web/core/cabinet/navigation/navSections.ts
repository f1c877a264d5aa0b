// The sidebar's sections: what each item opens, the right it needs and when it is the active one.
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
  right?: string;
  /** Whether the item is active for a path without its trailing "/". */
  isActive(path: string): boolean;
}

export interface NavGroup {
  /** Null for the items above the groups. */
  title: string | null;
  items: readonly NavItem[];
}

const startsWith =
  (...prefixes: string[]) =>
  (path: string) =>
    prefixes.some((prefix) => path.startsWith(prefix));

export const navSections: readonly NavGroup[] = [
  {
    title: null,
    items: [
      { id: 'home', label: 'Главная', href: '/cabinet', icon: 'home', isActive: (p) => p === '/cabinet' },
      {
        id: 'connect',
        label: 'Телеметрия',
        href: '/cabinet/connect',
        icon: 'connect',
        right: 'integrations.manage',
        isActive: (p) => p.startsWith('/cabinet/connect') && !p.startsWith('/cabinet/connect/transfer'),
      },
    ],
  },
  {
    title: 'Работа',
    items: [
      {
        id: 'objects',
        label: 'Объекты',
        href: '/cabinet/objects',
        icon: 'building',
        right: 'objects.list',
        isActive: startsWith('/cabinet/objects'),
      },
      {
        id: 'tickets',
        label: 'Заявки',
        href: '/cabinet/tickets',
        icon: 'article',
        right: 'tickets.list',
        isActive: startsWith('/cabinet/tickets'),
      },
      {
        id: 'work',
        label: 'Осмотры и ТО',
        href: '/cabinet/work',
        icon: 'wrench',
        right: 'maintenance.view',
        isActive: (p) =>
          p.startsWith('/cabinet/work') ||
          (p.startsWith('/cabinet/maintenance/plan') && !p.startsWith('/cabinet/maintenance/plan/archive')),
      },
      {
        id: 'keys',
        label: 'Ключи и доступ',
        href: '/cabinet/keys',
        icon: 'key-alt',
        right: 'keys.view',
        isActive: startsWith('/cabinet/keys'),
      },
      {
        id: 'calendar',
        label: 'График',
        href: '/cabinet/calendar',
        icon: 'calendar',
        right: 'shifts.view',
        isActive: startsWith('/cabinet/calendar'),
      },
      {
        id: 'journals',
        label: 'Журналы',
        href: '/cabinet/journals',
        icon: 'journal',
        isActive: startsWith('/cabinet/journals', '/cabinet/maintenance'),
      },
      {
        id: 'contracts',
        label: 'Договоры',
        href: '/cabinet/contracts',
        icon: 'file-text',
        right: 'contracts.view',
        isActive: startsWith('/cabinet/contracts'),
      },
      {
        id: 'documents',
        label: 'Документы',
        href: '/cabinet/documents',
        icon: 'file-text',
        right: 'documents.read',
        isActive: startsWith('/cabinet/documents'),
      },
      {
        id: 'reports',
        label: 'Отчеты',
        href: '/cabinet/reports',
        icon: 'notes',
        right: 'reports.create',
        isActive: startsWith('/cabinet/reports'),
      },
      {
        id: 'analytics',
        label: 'Аналитика',
        href: '/cabinet/analytics',
        icon: 'chart',
        right: 'metrics.summary.view',
        isActive: startsWith('/cabinet/analytics'),
      },
    ],
  },
  {
    title: 'Связь',
    items: [
      {
        id: 'chat',
        label: 'Мессенджер',
        href: '/cabinet/chat',
        icon: 'message',
        isActive: startsWith('/cabinet/chat'),
      },
    ],
  },
  {
    title: 'Управление',
    items: [
      {
        id: 'company',
        label: 'Компания',
        href: '/cabinet/company',
        icon: 'briefcase',
        right: 'org.manage',
        isActive: (p) => p === '/cabinet/company',
      },
      {
        id: 'team',
        label: 'Команда',
        href: '/cabinet/team',
        icon: 'users',
        isActive: startsWith('/cabinet/team'),
      },
      {
        id: 'fleet',
        label: 'Автопарк',
        href: '/cabinet/fleet',
        icon: 'car',
        right: 'fleet.view',
        isActive: startsWith('/cabinet/fleet'),
      },
      {
        id: 'roles',
        label: 'Роли и доступ',
        href: '/cabinet/company/roles',
        icon: 'shield',
        right: 'roles.manage',
        isActive: startsWith('/cabinet/company/roles'),
      },
      {
        id: 'call-recordings',
        label: 'Записи звонков',
        href: '/cabinet/call-recordings',
        icon: 'headphone',
        right: 'calls.list',
        isActive: startsWith('/cabinet/call-recordings'),
      },
      {
        id: 'admin',
        label: 'Администрирование',
        href: '/cabinet/admin',
        icon: 'lock',
        right: 'objects.create',
        isActive: startsWith('/cabinet/admin', '/cabinet/connect/transfer'),
      },
    ],
  },
];

/** The groups and items a person sees: items whose right is held, groups with at least one item. */
export function visibleNavSections(canNav: (right: string) => boolean): NavGroup[] {
  return navSections
    .map((group) => ({ ...group, items: group.items.filter((item) => !item.right || canNav(item.right)) }))
    .filter((group) => group.items.length > 0);
}

/** The active item: the first whose rule matches the path (a trailing "/" does not count). */
export function activeNavItem(path: string): NavItem | undefined {
  const bare = bareCabinetPath(path);
  for (const group of navSections) {
    const item = group.items.find((candidate) => candidate.isActive(bare));
    if (item) return item;
  }
  return undefined;
}
