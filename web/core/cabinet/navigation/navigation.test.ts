import { describe, expect, it } from 'vitest';
import { refusedSection, refusalText } from '../access/routeRights';
import { cabinetRoutes } from './cabinetRoutes';
import { headerTitleOf } from './headerTitles';
import { activeNavItem, visibleNavSections } from './navSections';
import { sectionKeyOf, tabTitleOf } from './sectionKeys';

describe('section keys', () => {
  it.each([
    ['/cabinet/', 'home'],
    ['/cabinet', 'home'],
    ['/cabinet/tickets/view/', 'tickets'],
    ['/cabinet/company/', 'company'],
    ['/cabinet/company/roles/', 'roles'],
    ['/cabinet/company/districts/', 'company'],
    ['/cabinet/maintenance/view/', 'work'],
    ['/cabinet/maintenance/plan/', 'work'],
    ['/cabinet/maintenance/plan/archive/', 'journals'],
    ['/cabinet/maintenance/journal/', 'journals'],
    ['/cabinet/maintenance/', 'journals'],
    ['/cabinet/journals/setup/', 'work'],
    ['/cabinet/journals/inspections/view/', 'work'],
    ['/cabinet/journals/inspections/', 'journals'],
    ['/cabinet/journals/keys/view/', 'keys'],
    ['/cabinet/journals/keys/', 'journals'],
    ['/cabinet/call-recordings/', 'call-recordings'],
  ])('%s opens in the tab %s', (path, key) => {
    expect(sectionKeyOf(path)).toBe(key);
  });

  it.each([
    ['roles', '/cabinet/company/roles/', 'Роли и доступ'],
    ['work', '/cabinet/maintenance/plan/', 'Осмотры и ТО'],
    ['contracts', '/cabinet/contracts/view/', 'Договоры и акты'],
    ['unknown', '/cabinet/unknown/', 'Главная'],
  ])('the tab %s is titled from %s', (key, path, title) => {
    expect(tabTitleOf(key, path)).toBe(title);
  });
});

describe('sidebar', () => {
  const labels = (held: string[] | 'all') =>
    visibleNavSections((right) => held === 'all' || held.includes(right)).map((group) => [
      group.title,
      group.items.map((item) => item.label),
    ]);

  it('shows everything when every right counts, and drops items and empty groups otherwise', () => {
    expect(labels('all').flatMap(([, items]) => items)).toHaveLength(19);
    expect(labels(['tickets.list', 'keys.view'])).toEqual([
      [null, ['Главная']],
      ['Работа', ['Заявки', 'Ключи и доступ', 'Журналы']],
      ['Связь', ['Мессенджер']],
      ['Управление', ['Команда']],
    ]);
  });

  it.each([
    ['/cabinet/', 'Главная'],
    ['/cabinet/connect/', 'Телеметрия'],
    ['/cabinet/connect/transfer/', 'Администрирование'],
    ['/cabinet/maintenance/plan/', 'Осмотры и ТО'],
    ['/cabinet/maintenance/plan/archive/', 'Журналы'],
    ['/cabinet/company/', 'Компания'],
    ['/cabinet/company/roles/', 'Роли и доступ'],
    ['/cabinet/company/districts/', undefined],
    ['/cabinet/tickets/view/', 'Заявки'],
  ])('the active item of %s is %s', (path, label) => {
    expect(activeNavItem(path)?.label).toBe(label);
  });

  it.each([
    ['/cabinet/maintenance/plan/', 'Журналы'],
    ['/cabinet/maintenance/journal/', 'Журнал ТО'],
    ['/cabinet/company/districts/', 'Районы'],
    ['/cabinet/settings/notifications/', 'Настройки'],
    ['/cabinet/tickets/view/', 'Заявки'],
    ['/cabinet/unknown/', 'Кабинет'],
  ])('the header of %s reads %s', (path, title) => {
    expect(headerTitleOf(path)).toBe(title);
  });
});

describe('route rights', () => {
  const holding =
    (...rights: string[]) =>
    (right: string) =>
      rights.includes(right);

  it.each([
    ['/cabinet/work/inspections/', holding('maintenance.view'), 'осмотры'],
    ['/cabinet/work/', holding('inspection.view'), '«Осмотры и ТО»'],
    ['/cabinet/work/', holding('maintenance.view'), null],
    ['/cabinet/work/plan/', holding('maintenance.view'), 'планирование ТО'],
    ['/cabinet/maintenance/plan/archive/', holding('maintenance.plan'), 'перенос бумажных журналов'],
    ['/cabinet/maintenance/plan/', holding('maintenance.view'), 'планирование ТО'],
    ['/cabinet/journals/keys/', holding('tickets.list'), 'журнал выдачи ключей'],
    ['/cabinet/journals/', holding(), null],
    ['/cabinet/company/roles/', holding('org.manage'), 'роли и доступ'],
    ['/cabinet/company/', holding('roles.manage'), 'обзор компании'],
    // The transfer page needs all three of its rights, before the telemetry row is looked at.
    [
      '/cabinet/connect/transfer/',
      holding('integrations.manage', 'objects.create'),
      'импорт объектов и лифтов',
    ],
    [
      '/cabinet/connect/transfer/',
      holding('integrations.manage', 'objects.create', 'objects.lift.create'),
      null,
    ],
    ['/cabinet/connect/', holding('objects.create'), 'телеметрию'],
    ['/cabinet/team/', holding(), null],
  ])('%s refuses with %s', (path, can, section) => {
    expect(refusedSection(path, can)).toBe(section);
  });

  it('words the refusal', () => {
    expect(refusalText('осмотры')).toBe('Нет доступа в осмотры. Доступ выдает администратор компании.');
  });
});

describe('cabinet routes', () => {
  it.each([
    [cabinetRoutes.ticket(42), '/cabinet/tickets/view/?id=42'],
    [cabinetRoutes.chat('a b', null), '/cabinet/chat/view/?id=a%20b'],
    [cabinetRoutes.objectLift(7, ''), '/cabinet/objects/lift/?id=7'],
    [cabinetRoutes.keyEntry(3, 9, '2025-03-01'), '/cabinet/keys/view/?id=3&objectId=9&date=2025-03-01'],
    [cabinetRoutes.shiftEdit('new'), '/cabinet/calendar/?edit=new'],
    [cabinetRoutes.ticketJournals(), '/cabinet/journals/tickets/'],
    [cabinetRoutes.workPlan('visits'), '/cabinet/work/plan/#visits'],
    [
      cabinetRoutes.maintenanceRecord(5, 2, undefined, '/cabinet/work/?a=1&b=2'),
      '/cabinet/work/maintenance/view/?id=5&liftId=2&returnTo=%2Fcabinet%2Fwork%2F%3Fa%3D1%26b%3D2',
    ],
  ])('%s', (built, expected) => {
    expect(built).toBe(expected);
  });
});
