// Which workspace tab an address opens in, and the tab's title.
import { bareCabinetPath } from './cabinetPath';

export const homeKey = 'home';
export const chatKey = 'chat';

/** Tab titles by section key. */
export const sectionTitles: Readonly<Record<string, string>> = {
  objects: 'Объекты',
  tickets: 'Заявки',
  chat: 'Мессенджер',
  work: 'Осмотры и ТО',
  keys: 'Ключи и доступ',
  calendar: 'График',
  journals: 'Журналы',
  maintenance: 'Журналы',
  contracts: 'Договоры и акты',
  documents: 'Документы',
  reports: 'Отчеты',
  analytics: 'Аналитика',
  company: 'Компания',
  team: 'Команда',
  fleet: 'Автопарк',
  'call-recordings': 'Записи звонков',
  admin: 'Администрирование',
  connect: 'Телеметрия',
  profile: 'Профиль',
  privacy: 'Приватность',
  sessions: 'Устройства',
  settings: 'Настройки',
  onboarding: 'Подключение',
  roles: 'Роли и доступ',
};

export const homeTitle = 'Главная';

const under = (path: string, prefix: string) => path.startsWith(prefix);

/** The path segment right after "/cabinet/", or "" for the cabinet itself. */
export function cabinetSegment(path: string): string {
  const bare = bareCabinetPath(path);
  if (!bare.startsWith('/cabinet/')) return '';
  return bare.slice('/cabinet/'.length).split('/')[0];
}

/** The section key of a path: pages that belong to another section's tab are moved there. */
export function sectionKeyOf(path: string): string {
  const p = bareCabinetPath(path);
  if (under(p, '/cabinet/company/roles')) return 'roles';
  if (
    under(p, '/cabinet/maintenance/view') ||
    (under(p, '/cabinet/maintenance/plan') && !under(p, '/cabinet/maintenance/plan/archive')) ||
    under(p, '/cabinet/journals/setup') ||
    under(p, '/cabinet/journals/inspections/view')
  ) {
    return 'work';
  }
  if (under(p, '/cabinet/journals/keys/view')) return 'keys';
  if (under(p, '/cabinet/maintenance')) return 'journals';
  return cabinetSegment(p) || homeKey;
}

/** The title of a tab: by its key, else by the path's segment, else "Главная". */
export function tabTitleOf(key: string, path: string): string {
  return sectionTitles[key] ?? sectionTitles[cabinetSegment(path)] ?? homeTitle;
}
