// The rights a section page needs before it opens. The first row whose prefix starts the path
// decides, so the more specific prefixes come first.
import { bareCabinetPath } from '../navigation/cabinetPath';

export interface RouteRight {
  prefix: string;
  /** Every one of these is needed. */
  rights: readonly string[];
  /** How the refusal names the section: "Нет доступа в {section}." */
  section: string;
}

export const routeRights: readonly RouteRight[] = [
  {
    prefix: '/cabinet/connect/transfer',
    rights: ['integrations.manage', 'objects.create', 'objects.lift.create'],
    section: 'импорт объектов и лифтов',
  },
  { prefix: '/cabinet/work/inspections', rights: ['inspection.view'], section: 'осмотры' },
  { prefix: '/cabinet/work/plan', rights: ['maintenance.plan'], section: 'планирование ТО' },
  { prefix: '/cabinet/work/setup', rights: ['maintenance.plan'], section: 'настройку работ' },
  { prefix: '/cabinet/keys', rights: ['keys.view'], section: 'ключи и доступ' },
  { prefix: '/cabinet/objects', rights: ['objects.list'], section: 'объекты' },
  { prefix: '/cabinet/tickets', rights: ['tickets.list'], section: 'заявки' },
  { prefix: '/cabinet/journals/inspections', rights: ['inspection.view'], section: 'журнал осмотров' },
  { prefix: '/cabinet/journals/tickets', rights: ['tickets.list'], section: 'журналы заявок' },
  { prefix: '/cabinet/journals/keys', rights: ['keys.view'], section: 'журнал выдачи ключей' },
  { prefix: '/cabinet/journals/setup', rights: ['maintenance.plan'], section: 'настройку ведения журналов' },
  { prefix: '/cabinet/work', rights: ['maintenance.view'], section: '«Осмотры и ТО»' },
  {
    prefix: '/cabinet/maintenance/plan/archive',
    rights: ['maintenance.archive'],
    section: 'перенос бумажных журналов',
  },
  { prefix: '/cabinet/maintenance/plan', rights: ['maintenance.plan'], section: 'планирование ТО' },
  { prefix: '/cabinet/maintenance', rights: ['maintenance.view'], section: 'журнал ТО' },
  { prefix: '/cabinet/calendar', rights: ['shifts.view'], section: 'график смен' },
  { prefix: '/cabinet/fleet', rights: ['fleet.view'], section: 'автопарк' },
  { prefix: '/cabinet/call-recordings', rights: ['calls.list'], section: 'записи звонков' },
  { prefix: '/cabinet/reports', rights: ['reports.create'], section: 'отчеты' },
  { prefix: '/cabinet/analytics', rights: ['metrics.summary.view'], section: 'аналитику' },
  { prefix: '/cabinet/contracts', rights: ['contracts.view'], section: 'договоры' },
  { prefix: '/cabinet/company/roles', rights: ['roles.manage'], section: 'роли и доступ' },
  { prefix: '/cabinet/company', rights: ['org.manage'], section: 'обзор компании' },
  { prefix: '/cabinet/documents', rights: ['documents.read'], section: 'документы' },
  { prefix: '/cabinet/connect', rights: ['integrations.manage'], section: 'телеметрию' },
  { prefix: '/cabinet/settings/notifications', rights: ['org.manage'], section: 'правила оповещений' },
  { prefix: '/cabinet/admin', rights: ['objects.create'], section: 'администрирование' },
];

/** The row that decides a path, or undefined when the path needs no right. */
export function routeRightFor(path: string): RouteRight | undefined {
  const bare = bareCabinetPath(path);
  return routeRights.find((row) => bare.startsWith(row.prefix));
}

/** The section name of the refusal, or null when the rights held open the path. */
export function refusedSection(path: string, can: (right: string) => boolean): string | null {
  const row = routeRightFor(path);
  if (!row || row.rights.every(can)) return null;
  return row.section;
}

/** The refusal text of a section. */
export function refusalText(section: string): string {
  return `Нет доступа в ${section}. Доступ выдает администратор компании.`;
}
