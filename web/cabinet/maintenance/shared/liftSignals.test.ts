import { describe, expect, it } from 'vitest';
import { openStopTicket, type TicketSignal } from './liftSignals';

function ticket(fields: Partial<TicketSignal>): TicketSignal {
  return {
    id: 't',
    shortId: '1',
    ticketType: 'stuck',
    status: 'new',
    createdAt: '2025-03-01T10:00:00Z',
    liftId: 'l1',
    ...fields,
  };
}

describe('openStopTicket', () => {
  it('picks the earliest open stop of the lift by event time, else creation time', () => {
    const tickets = [
      ticket({ id: 'late', eventTime: '2025-03-02T08:00:00Z' }),
      ticket({ id: 'early', eventTime: '2025-03-01T08:00:00Z', createdAt: '2025-03-03T00:00:00Z' }),
      ticket({ id: 'other lift', liftId: 'l2', eventTime: '2025-02-01T00:00:00Z' }),
    ];
    expect(openStopTicket('l1', tickets)?.id).toBe('early');
  });

  it.each([
    ['proposed', 'stuck'],
    ['completed', 'stopped'],
    ['archived', 'stuck'],
    ['new', 'repair'],
  ])('a %s ticket of type %s does not stop the lift', (status, ticketType) => {
    expect(openStopTicket('l1', [ticket({ status, ticketType })])).toBeNull();
  });

  it('reads the type trimmed and lower-cased, and compares lift ids as strings', () => {
    expect(
      openStopTicket('7', [ticket({ ticketType: ' Stopped ', liftId: 7 as unknown as string })]),
    ).not.toBeNull();
  });
});
