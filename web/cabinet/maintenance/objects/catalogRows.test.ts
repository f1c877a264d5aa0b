import { describe, expect, it } from 'vitest';
import type { ObjectRecord } from '../shared/registry';
import { filterRows, liftsCell, objectListRow, viewCounts } from './catalogRows';

const object = (id: string, title: string, address: string, liftsCount: number, working: number) =>
  objectListRow({ id, title, address, liftsCount, workingLiftsCount: working } as ObjectRecord);

const rows = [
  object('1', 'ЖК Морской', 'ул. Пушкинская, 12', 3, 3),
  object('2', '', 'пр. Ворошиловский, 40', 2, 1),
  object('3', 'Склад', null as unknown as string, 0, 0),
];

describe('catalogue rows', () => {
  it('names an untitled object and keeps an empty address', () => {
    expect(rows[1].title).toBe('Без названия');
    expect(rows[2].address).toBe('');
  });

  it.each([
    ['', 'all', ['1', '2', '3']],
    ['МОРСК', 'all', ['1']],
    [' ворошиловский ', 'all', ['2']],
    ['', 'working', ['1']],
    ['', 'stopped', ['2']],
    ['морской', 'stopped', []],
  ] as const)('search %j in view %s', (search, view, ids) => {
    expect(filterRows(rows, search, view).map((r) => r.id)).toEqual(ids);
  });

  it('counts the working and stopped views without objects that have no lifts', () => {
    expect(viewCounts(rows)).toEqual({ working: 1, stopped: 1 });
  });

  it.each([
    [0, 0, 'Лифтов нет', 'Лифтов нет'],
    [3, 0, '3 лифта', 'Все в работе'],
    [5, 1, '5 лифтов', 'Стоит 1 лифт'],
    [21, 2, '21 лифт', 'Стоят 2 лифта'],
  ])('lifts cell of %d with %d stopped', (total, stopped, count, status) => {
    expect(liftsCell({ total, stopped })).toEqual({ count, status });
  });
});
