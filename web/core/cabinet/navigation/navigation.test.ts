import { describe, expect, it } from 'vitest';
import { refusalText } from '../access/routeRights';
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

describe('route rights', () => {
  it('words the refusal', () => {
    expect(refusalText('осмотры')).toBe('Нет доступа в осмотры. Доступ выдает администратор компании.');
  });
});
