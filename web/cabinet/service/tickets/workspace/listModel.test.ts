import { describe, expect, it } from 'vitest';
import { ticket } from '../testFixtures';
import {
  activeTickets,
  applySearch,
  filterOptions,
  groupByMonth,
  historyTickets,
  proposedTickets,
} from './listModel';

const list = [
  ticket('1', '2026-03-05T10:00:00.000Z', { status: 'new', ticketType: 'stuck', objectName: 'Ленина, 5' }),
  ticket('2', '2026-03-06T10:00:00.000Z', {
    status: 'inProgress' as never,
    fieldStage: 'enRoute',
    ticketType: 'emergency',
    assignedMechanicName: 'Сергей Петров',
    objectName: 'Мира, 12',
    description: 'Скрежет дверей',
  }),
  ticket('3', '2026-03-04T10:00:00.000Z', { status: 'new', ticketType: 'qr_code', shortId: '1042' }),
  ticket('4', '2026-03-01T10:00:00.000Z', {
    status: 'completed',
    ticketType: 'stuck',
    resolutionTime: '2026-02-27T09:00:00.000Z',
  }),
  ticket('5', '2026-03-02T10:00:00.000Z', { status: 'archived', ticketType: 'malfunction' }),
  ticket('6', '2026-03-03T10:00:00.000Z', { status: 'proposed', ticketType: '' }),
  ticket('7', '2026-01-15T10:00:00.000Z', { status: 'archived', ticketType: 'stopped' }),
];

describe('list sections', () => {
  it('active: neither archived nor proposed nor waiting in an undo, last changed first', () => {
    expect(activeTickets(list, new Set(['3'])).map((t) => t.id)).toEqual(['2', '1', '4']);
  });

  it('history: completed and archived by when they were done, grouped by month', () => {
    const history = historyTickets(list, new Set());
    expect(history.map((t) => t.id)).toEqual(['5', '4', '7']);
    expect(groupByMonth(history).map((g) => [g.title, g.tickets.map((t) => t.id)])).toEqual([
      ['Март 2026', ['5']],
      ['Февраль 2026', ['4']],
      ['Январь 2026', ['7']],
    ]);
  });

  it('proposed: newest created first', () => {
    const queue = [ticket('a', '2026-03-01T10:00:00.000Z'), ticket('b', '2026-03-02T10:00:00.000Z')];
    expect(proposedTickets(queue).map((t) => t.id)).toEqual(['b', 'a']);
  });
});

describe('search and filters', () => {
  it.each([
    ['by number', '1042', ['3']],
    ['by object, any case, trimmed', '  МИРА ', ['2']],
    ['by mechanic', 'петров', ['2']],
    ['by description', 'скрежет', ['2']],
    ['nothing', 'лифт на луне', []],
  ])('%s', (_, query, ids) => {
    expect(applySearch(list, query, {}).map((t) => t.id)).toEqual(ids);
  });

  it('a ticket must hold every chosen value; "inProgress" counts as in progress', () => {
    const active = activeTickets(list, new Set());
    expect(applySearch(active, '', { status: 'В пути' }).map((t) => t.id)).toEqual(['2']);
    expect(
      applySearch(active, '', { kind: 'Застревание', mechanic: 'Не назначен' }).map((t) => t.id),
    ).toEqual(['1', '4']);
    expect(applySearch(active, 'ленина', { kind: 'Застревание', status: 'Выполнена' })).toEqual([]);
  });

  it('options are the distinct values with counts; kinds in the kinds order, unknown and missing last', () => {
    expect(filterOptions(list, 'kind')).toEqual([
      { value: 'Неисправность', count: 2 }, // emergency and the older malfunction
      { value: 'Лифт не работает', count: 1 },
      { value: 'Застревание', count: 2 },
      { value: 'QR-код', count: 1 },
      { value: 'Без типа', count: 1 },
    ]);
    expect(filterOptions(list, 'object')).toEqual([
      { value: 'Без объекта', count: 5 },
      { value: 'Ленина, 5', count: 1 },
      { value: 'Мира, 12', count: 1 },
    ]);
  });
});
