import { describe, expect, it } from 'vitest';
import { refusedSection } from '../access/routeRights';
import { headerTitleOf } from '../navigation/headerTitles';
import { buildAreaRegistry } from './registry';
import { defineArea, type AreaManifest } from './types';

const always = () => true;

const yards = defineArea({
  name: 'yards',
  pages: [
    { path: '/cabinet/yards/', title: 'Дворы' },
    { path: '/cabinet/yards/view/', title: 'Двор', instance: 'yards' },
  ],
  nav: [
    {
      group: 'Управление',
      order: 20,
      id: 'yards',
      label: 'Дворы',
      href: '/cabinet/yards',
      icon: 'home',
      isActive: always,
    },
    {
      group: 'Работа',
      order: 5,
      id: 'gates',
      label: 'Ворота',
      href: '/cabinet/yards',
      icon: 'lock',
      isActive: always,
    },
  ],
  // Declared general first: the more specific row must still decide.
  rights: [
    { prefix: '/cabinet/yards', rights: ['objects.list'], section: 'дворы' },
    { prefix: '/cabinet/yards/view', rights: ['objects.update'], section: 'двор' },
  ],
  headerTitles: [
    ['/cabinet/yards', 'Дворы'],
    ['/cabinet/yards/view', 'Двор'],
  ],
});

describe('area registry', () => {
  it('adds the cabinet’s own pages and finds a page with or without its trailing "/"', () => {
    const areas = buildAreaRegistry([yards]);
    expect(areas.paths).toEqual(['/cabinet/onboarding/', '/cabinet/yards/', '/cabinet/yards/view/']);
    expect(areas.pageOf('/cabinet/yards/view')?.title).toBe('Двор');
    expect(areas.areaOf('/cabinet/yards/')?.name).toBe('yards');
    expect(areas.pageOf('/cabinet/nowhere/')).toBeUndefined();
  });

  it('orders the sidebar by group and place, and rights and titles most specific first', () => {
    const areas = buildAreaRegistry([yards]);
    expect(areas.navSections.map((g) => [g.title, g.items.map((i) => i.id)])).toEqual([
      [null, ['home']],
      ['Работа', ['gates']],
      ['Управление', ['yards']],
    ]);
    expect(refusedSection(areas.routeRights, '/cabinet/yards/view/', (r) => r === 'objects.list')).toBe(
      'двор',
    );
    expect(refusedSection(areas.routeRights, '/cabinet/yards/', (r) => r === 'objects.list')).toBeNull();
    expect(headerTitleOf(areas, '/cabinet/yards/view/')).toBe('Двор');
  });

  const clone = (name: string, change: Partial<AreaManifest>): AreaManifest => ({
    name,
    pages: [],
    ...change,
  });

  const finder = (id: string, order: number) => ({
    id,
    group: id,
    order,
    limit: 5,
    prepare: () => () => [],
  });
  const createYard = { id: 'yard-create', label: 'Создать двор', href: '/cabinet/yards/' };

  it('collects the search groups in their order and the quick actions; none when no area offers them', () => {
    expect(buildAreaRegistry([yards]).searchProviders).toEqual([]);
    expect(buildAreaRegistry([yards]).quickActions).toEqual([]);
    const fed = buildAreaRegistry([
      clone('a', { search: [finder('late', 20)], quickActions: [createYard] }),
      clone('b', { search: [finder('early', 10)] }),
    ]);
    expect(fed.searchProviders.map((p) => p.id)).toEqual(['early', 'late']);
    expect(fed.quickActions).toEqual([createYard]);
  });

  it.each([
    [
      'an address declared twice',
      [yards, clone('other', { pages: [{ path: '/cabinet/yards/', title: 'x' }] })],
    ],
    ['an address outside the cabinet', [clone('other', { pages: [{ path: '/yards/', title: 'x' }] })]],
    ['an address that is no folder', [clone('other', { pages: [{ path: '/cabinet/yards', title: 'x' }] })]],
    ['an area named twice', [yards, clone('yards', {})]],
    ['a sidebar item declared twice', [yards, clone('other', { nav: yards.nav.slice(0, 1) })]],
    [
      'an API group declared twice',
      [clone('a', { api: { yardsApi: {} } }), clone('b', { api: { yardsApi: {} } })],
    ],
    [
      'a search group declared twice',
      [clone('a', { search: [finder('yards', 1)] }), clone('b', { search: [finder('yards', 2)] })],
    ],
    [
      'a quick action declared twice',
      [clone('a', { quickActions: [createYard] }), clone('b', { quickActions: [createYard] })],
    ],
  ])('refuses %s', (_fault, given) => {
    expect(() => buildAreaRegistry(given)).toThrow(/Разделы кабинета/);
  });
});
