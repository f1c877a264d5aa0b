import { describe, expect, it } from 'vitest';
import { normalizeTicket } from './ticketRecord';
import { ticketMatches } from './ticketsSearch';

const ticket = normalizeTicket({
  id: 't1',
  shortId: '1042',
  ticketType: 'stuck',
  status: 'new',
  objectName: 'ЖК Морской',
  liftName: 'Лифт 2',
  description: 'Застряли между этажами',
});

describe('ticketMatches', () => {
  it.each([
    ['104', true],
    ['морск', true],
    ['лифт 2', true],
    ['застряли', true],
    ['лифт 3', false],
    ['заречный', false],
  ])('%s → %s', (query, expected) => {
    expect(ticketMatches(ticket, query)).toBe(expected);
  });

  it('skips missing fields', () => {
    expect(
      ticketMatches(normalizeTicket({ id: 't2', shortId: '7', ticketType: 'other', status: 'new' }), 'null'),
    ).toBe(false);
  });
});
