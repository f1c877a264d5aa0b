import { describe, expect, it } from 'vitest';
import { ticket } from '../testFixtures';
import {
  downtimeText,
  historyOf,
  liftLine,
  materialLines,
  mediaKey,
  replacesPoint,
  summaryLines,
} from './detailsRules';

const at = (hhmm: string) => `2026-12-16T${hhmm}:00.000Z`;

describe('downtimeText', () => {
  const now = Date.parse(at('10:25'));
  it.each([
    ['stuck, still down', { ticketType: 'stuck', eventTime: at('10:00') }, 'Стоит · 25 мин простоя'],
    [
      'stopped, running again',
      { ticketType: 'stopped', eventTime: at('08:00'), resolutionTime: at('09:05') },
      'Работает · простой 1 ч 5 мин',
    ],
    ['incident without a stop time', { ticketType: 'stuck' }, null],
    ['not an incident kind', { ticketType: 'emergency', eventTime: at('10:00') }, null],
    ['unreadable stop time', { ticketType: 'stuck', eventTime: 'вчера' }, null],
  ])('%s', (_, fields, expected) => {
    expect(downtimeText(ticket('t', undefined, fields), now)).toBe(expected);
  });
});

describe('summaryLines', () => {
  const done = { status: 'completed', createdAt: at('08:00') };
  it('tells waiting, road, work and the downtime total', () => {
    const lines = summaryLines(
      ticket('t', undefined, {
        ...done,
        ticketType: 'stuck',
        enRouteAt: at('08:10'),
        arrivedAt: at('08:40'),
        resolutionTime: at('09:40'),
        eventTime: at('07:55'),
      }),
    );
    expect(lines).toEqual([
      { label: 'Ожидание', value: '10 мин' },
      { label: 'Дорога', value: '30 мин' },
      // No completion event: the work ends at the start time.
      { label: 'Работа', value: '1 ч' },
      { label: 'Простой', value: '1 ч 45 мин', total: true },
    ]);
  });

  it.each([
    [
      'only the downtime',
      { ...done, ticketType: 'stuck', eventTime: at('07:55'), resolutionTime: at('09:00') },
    ],
    ['a ticket still in work', { status: 'in_progress', enRouteAt: at('08:10'), arrivedAt: at('08:40') }],
    ['times running backwards', { ...done, enRouteAt: at('07:00'), arrivedAt: at('06:00') }],
  ])('is not shown with %s', (_, fields) => {
    expect(summaryLines(ticket('t', at('12:00'), fields))).toBeNull();
  });
});

describe('liftLine', () => {
  it.each([
    [{ liftName: 'Пассажирский', entrance: '2' }, 'Пассажирский, подъезд 2'],
    [{ liftNumber: '4411' }, 'Лифт №4411'],
    [{ liftName: 'Корпус 2, подъезд 4', entrance: '4' }, 'Корпус 2, подъезд 4'],
    [{ liftName: '  ', liftNumber: null, entrance: '1' }, null],
  ])('%j', (fields, expected) => {
    expect(liftLine(fields)).toBe(expected);
  });
});

describe('materialLines', () => {
  it('sums write-offs per item, keeps the latest date and lists newest first', () => {
    const lines = materialLines(
      [
        { type: 'writeoff', itemId: 'oil', quantity: 0.2, createdAt: at('09:00') },
        { type: 'writeoff', itemId: 'lamp', quantity: -1, createdAt: at('10:00') },
        { type: 'receipt', itemId: 'lamp', quantity: 5, createdAt: at('11:00') },
        { type: 'write_off', itemId: 'oil', quantity: '0.3', createdAt: at('10:30') },
        { type: 'writeoff', itemId: 'gone', quantity: 2, createdAt: at('08:00') },
      ],
      [
        { id: 'oil', name: 'Масло', unit: 'л' },
        { id: 'lamp', name: 'Лампа', unit: 'шт' },
      ],
    );
    expect(lines.map(({ name, quantity, unit, at: when }) => [name, quantity, unit, when])).toEqual([
      ['Масло', 0.5, 'л', at('10:30')],
      ['Лампа', 1, 'шт', at('10:00')],
      ['Позиция', 2, '', at('08:00')],
    ]);
  });
});

describe('mediaKey', () => {
  it.each([
    ['tickets/a1/photo.jpg', 'tickets/a1/photo.jpg'],
    ['/api/v1/files/tickets/a1/photo.jpg?token=x', 'tickets/a1/photo.jpg'],
    ['https://evil.example/x.jpg', null],
    ['javascript:alert(1)', null],
    ['data:image/png;base64,AAAA', null],
    ['//evil.example/x.jpg', null],
    ['   ', null],
  ])('%s → %s', (reference, expected) => {
    expect(mediaKey(reference)).toBe(expected);
  });
});

describe('replacesPoint', () => {
  const shown = { routeVersion: 2, at: at('10:00') };
  it.each([
    [{ routeVersion: 3, at: at('09:00') }, true],
    [{ routeVersion: 2, at: at('10:00') }, true],
    [{ routeVersion: 2, at: at('09:59') }, false],
    [{ routeVersion: 1, at: at('11:00') }, false],
  ])('%j', (incoming, expected) => {
    expect(replacesPoint(shown, incoming)).toBe(expected);
  });
});

it('historyOf lists the newest event first', () => {
  const t = ticket('t', undefined, {
    timeline: [
      { id: 'a', type: 'created', timestamp: at('08:00') },
      { id: 'b', type: 'statusChanged', timestamp: at('09:00') },
      { id: 'c', type: 'commentAdded', timestamp: at('08:30') },
    ],
  });
  expect(historyOf(t).map((e) => e.id)).toEqual(['b', 'c', 'a']);
});
