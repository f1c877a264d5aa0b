// The page of every cabinet address inside its tab. Each is loaded on first use.
import type { ComponentType } from 'react';
import { objectsPages } from '../../../cabinet/maintenance/objects';
import { SectionPlaceholder } from './SectionPlaceholder';

export type SectionPageModule = { default: ComponentType };

export interface SectionPage {
  /** The address of the page, a folder ending in "/". */
  path: string;
  load: () => Promise<SectionPageModule>;
  /** Addresses that name the same instance keep one page while the tab moves between them. */
  instance?: string;
}

/** A section whose screen comes later: its tab says so. */
function placeholder(name: string): () => Promise<SectionPageModule> {
  const Page = () => <SectionPlaceholder name={name} />;
  Page.displayName = 'SectionPlaceholderPage';
  return () => Promise.resolve({ default: Page });
}

const ticketsWorkspace = 'tickets';

export const sectionPages: readonly SectionPage[] = [
  { path: '/cabinet/', load: placeholder('Главная') },
  ...objectsPages,
  { path: '/cabinet/objects/constructor/', load: placeholder('Конструктор объекта') },
  { path: '/cabinet/tickets/', load: placeholder('Заявки'), instance: ticketsWorkspace },
  { path: '/cabinet/tickets/history/', load: placeholder('Заявки'), instance: ticketsWorkspace },
  { path: '/cabinet/tickets/proposed/', load: placeholder('Заявки'), instance: ticketsWorkspace },
  { path: '/cabinet/tickets/view/', load: placeholder('Заявки'), instance: ticketsWorkspace },
  { path: '/cabinet/tickets/create/', load: placeholder('Новая заявка') },
  { path: '/cabinet/chat/', load: placeholder('Мессенджер') },
  { path: '/cabinet/chat/view/', load: placeholder('Мессенджер') },
  { path: '/cabinet/work/', load: placeholder('Осмотры и ТО') },
  { path: '/cabinet/work/plan/', load: placeholder('Планирование ТО') },
  { path: '/cabinet/work/setup/', load: placeholder('Настройка работ') },
  { path: '/cabinet/work/inspections/', load: placeholder('Осмотры') },
  { path: '/cabinet/work/inspections/view/', load: placeholder('Запись осмотра') },
  { path: '/cabinet/work/maintenance/', load: placeholder('ТО') },
  { path: '/cabinet/work/maintenance/view/', load: placeholder('Запись ТО') },
  { path: '/cabinet/keys/', load: placeholder('Ключи и доступ') },
  { path: '/cabinet/keys/view/', load: placeholder('Запись о выдаче ключей') },
  { path: '/cabinet/calendar/', load: placeholder('График') },
  { path: '/cabinet/calendar/shift/', load: placeholder('Смена') },
  { path: '/cabinet/journals/', load: placeholder('Журналы') },
  { path: '/cabinet/journals/inspections/', load: placeholder('Журнал осмотров') },
  { path: '/cabinet/journals/inspections/view/', load: placeholder('Запись журнала осмотров') },
  { path: '/cabinet/journals/tickets/', load: placeholder('Журналы заявок') },
  { path: '/cabinet/journals/keys/', load: placeholder('Журнал выдачи ключей') },
  { path: '/cabinet/journals/keys/view/', load: placeholder('Запись журнала выдачи ключей') },
  { path: '/cabinet/journals/setup/', load: placeholder('Настройка ведения журналов') },
  { path: '/cabinet/maintenance/', load: placeholder('Журнал ТО') },
  { path: '/cabinet/maintenance/journal/', load: placeholder('Журнал ТО') },
  { path: '/cabinet/maintenance/view/', load: placeholder('Запись журнала ТО') },
  { path: '/cabinet/maintenance/history/', load: placeholder('История ТО') },
  { path: '/cabinet/maintenance/plan/', load: placeholder('План ТО') },
  { path: '/cabinet/maintenance/plan/archive/', load: placeholder('Перенос бумажных журналов') },
  { path: '/cabinet/contracts/', load: placeholder('Договоры и акты') },
  { path: '/cabinet/contracts/view/', load: placeholder('Договор') },
  { path: '/cabinet/documents/', load: placeholder('Документы') },
  { path: '/cabinet/reports/', load: placeholder('Отчеты') },
  { path: '/cabinet/reports/view/', load: placeholder('Отчет') },
  { path: '/cabinet/analytics/', load: placeholder('Аналитика') },
  { path: '/cabinet/company/', load: placeholder('Компания') },
  { path: '/cabinet/company/roles/', load: placeholder('Роли и доступ') },
  { path: '/cabinet/company/districts/', load: placeholder('Районы') },
  { path: '/cabinet/company/dispatcher/', load: placeholder('Диспетчерская') },
  { path: '/cabinet/team/', load: placeholder('Команда') },
  { path: '/cabinet/team/view/', load: placeholder('Сотрудник') },
  { path: '/cabinet/fleet/', load: placeholder('Автопарк') },
  { path: '/cabinet/call-recordings/', load: placeholder('Записи звонков') },
  { path: '/cabinet/admin/', load: placeholder('Администрирование') },
  { path: '/cabinet/admin/objects/', load: placeholder('Управление объектами') },
  { path: '/cabinet/admin/objects/import/', load: placeholder('Импорт объектов') },
  { path: '/cabinet/admin/qr-codes/', load: placeholder('QR-коды') },
  { path: '/cabinet/connect/', load: placeholder('Телеметрия') },
  { path: '/cabinet/connect/transfer/', load: placeholder('Импорт объектов и лифтов') },
  { path: '/cabinet/profile/', load: () => import('../../../cabinet/admin/profile/ProfilePlaceholder') },
  { path: '/cabinet/privacy/', load: placeholder('Приватность') },
  { path: '/cabinet/sessions/', load: placeholder('Устройства') },
  { path: '/cabinet/settings/', load: placeholder('Настройки') },
  { path: '/cabinet/settings/notifications/', load: placeholder('Правила оповещений') },
  { path: '/cabinet/onboarding/', load: placeholder('Настройка компании') },
];

const byPath = new Map(sectionPages.map((page) => [page.path, page]));

/** The page of a path (with or without its trailing "/"), or undefined for an unknown one. */
export function sectionPageOf(path: string): SectionPage | undefined {
  return byPath.get(path.endsWith('/') ? path : `${path}/`);
}

/** What keeps a page alive inside its tab: its shared instance, else its own address. */
export function pageInstanceKey(page: SectionPage): string {
  return page.instance ?? page.path;
}
