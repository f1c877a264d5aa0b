// The composed registry of the cabinet's areas keeps the sidebar, the rights, the header titles and
// the links as the cabinet defines them, and every area declares its own addresses consistently.
import { describe, expect, it } from 'vitest';
import { rightGroups } from '../core/cabinet/access/rightsVocabulary';
import { refusedSection } from '../core/cabinet/access/routeRights';
import { buildAreaRegistry } from '../core/cabinet/areas';
import { headerTitleOf } from '../core/cabinet/navigation/headerTitles';
import { activeNavItem, visibleNavSections } from '../core/cabinet/navigation/navSections';
import { apiCatalog } from '../core/api/catalog';
import { cabinetRoutes } from './routes';
import * as sections from './sections';

const areas = buildAreaRegistry(Object.values(sections));

describe('sidebar', () => {
  const labels = (held: string[] | 'all') =>
    visibleNavSections(areas.navSections, (right) => held === 'all' || held.includes(right)).map((group) => [
      group.title,
      group.items.map((item) => item.label),
    ]);

  it('shows everything when every right counts, and drops items and empty groups otherwise', () => {
    expect(labels('all').flatMap(([, items]) => items)).toHaveLength(19);
    expect(labels('all')).toEqual([
      [null, ['Главная', 'Телеметрия']],
      [
        'Работа',
        [
          'Объекты',
          'Заявки',
          'Осмотры и ТО',
          'Ключи и доступ',
          'График',
          'Журналы',
          'Договоры',
          'Документы',
          'Отчеты',
          'Аналитика',
        ],
      ],
      ['Связь', ['Мессенджер']],
      [
        'Управление',
        ['Компания', 'Команда', 'Автопарк', 'Роли и доступ', 'Записи звонков', 'Администрирование'],
      ],
    ]);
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
    expect(activeNavItem(areas.navSections, path)?.label).toBe(label);
  });

  it.each([
    ['/cabinet/maintenance/plan/', 'Журналы'],
    ['/cabinet/maintenance/journal/', 'Журнал ТО'],
    ['/cabinet/company/districts/', 'Районы'],
    ['/cabinet/settings/notifications/', 'Настройки'],
    ['/cabinet/tickets/view/', 'Заявки'],
    ['/cabinet/unknown/', 'Кабинет'],
  ])('the header of %s reads %s', (path, title) => {
    expect(headerTitleOf(areas, path)).toBe(title);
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
    expect(refusedSection(areas.routeRights, path, can)).toBe(section);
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

describe('the areas', () => {
  const known = new Set<string>(rightGroups.flatMap((group) => group.rights.map(([key]) => key)));
  const under = (path: string, prefix: string) => path.replace(/\/$/, '').startsWith(prefix);

  it('keep every cabinet address, each declared once and named', () => {
    expect(areas.paths).toEqual(
      expect.arrayContaining([
        '/cabinet/',
        '/cabinet/objects/lift/',
        '/cabinet/tickets/proposed/',
        '/cabinet/work/maintenance/view/',
        '/cabinet/journals/keys/view/',
        '/cabinet/maintenance/plan/archive/',
        '/cabinet/company/dispatcher/',
        '/cabinet/connect/transfer/',
        '/cabinet/profile/',
        '/cabinet/settings/notifications/',
        '/cabinet/onboarding/',
        '/cabinet/admin/objects/',
        '/cabinet/admin/objects/import/',
        '/cabinet/admin/qr-codes/',
        '/cabinet/work/maintenance/',
        '/cabinet/maintenance/history/',
      ]),
    );
    expect(areas.paths).toHaveLength(63);
    expect(new Set(areas.paths).size).toBe(areas.paths.length);
    for (const page of areas.pages) expect(page.title.trim(), page.path).not.toBe('');
  });

  it('point every sidebar item at a registered page that it marks active', () => {
    for (const item of areas.navSections.flatMap((group) => group.items)) {
      expect(areas.pageOf(item.href), item.id).toBeDefined();
      expect(item.isActive(item.href), item.id).toBe(true);
      if (item.right) expect(known, item.id).toContain(item.right);
    }
  });

  it('declare rights and header titles only over their own addresses, with known rights', () => {
    for (const area of areas.areas) {
      const own = area.pages.map((page) => page.path);
      for (const row of area.rights ?? []) {
        expect(
          own.some((path) => under(path, row.prefix)),
          `${area.name} ${row.prefix}`,
        ).toBe(true);
        for (const right of row.rights) expect(known, row.prefix).toContain(right);
      }
      for (const [prefix] of area.headerTitles ?? []) {
        expect(
          own.some((path) => under(path, prefix)),
          `${area.name} ${prefix}`,
        ).toBe(true);
      }
    }
  });

  it('build links that lead to registered pages', () => {
    const builders = Object.entries(cabinetRoutes) as [string, (...args: unknown[]) => string][];
    expect(builders.length).toBeGreaterThan(30);
    for (const [name, build] of builders) {
      const path = build('7', '8', '2025-03-01', '/cabinet/').split(/[?#]/)[0];
      expect(areas.pageOf(path), name).toBeDefined();
    }
  });

  it('name their API groups apart from the core ones', () => {
    for (const name of Object.keys(areas.apiGroups)) expect(apiCatalog).not.toHaveProperty(name);
  });
});
