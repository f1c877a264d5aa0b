import { describe, expect, it } from 'vitest';
import { normalizeTicket, type Ticket } from '../tickets';
import { shiftRows, type ShiftRecord } from './dayModel';
import { hourMs } from './homeTime';
import { setupView } from './setupModel';
import { attentionOrder, closedAt, liftsCard, ticketCards, weekTrend } from './ticketMetrics';

// Local times, so the tables hold in any zone: "now" is 16 December 2026, 12:30.
const at = (day: number, hour: number, minute = 0) => new Date(2026, 11, day, hour, minute).getTime();
const now = at(16, 12, 30);
const iso = (ms: number) => new Date(ms).toISOString();

let seq = 0;
const ticket = (fields: Partial<Ticket> & { createdMs?: number }): Ticket => {
  const { createdMs = now - hourMs, ...rest } = fields;
  return normalizeTicket({
    id: `t${++seq}`,
    status: 'new',
    ticketType: 'emergency',
    createdAt: iso(createdMs),
    updatedAt: iso(createdMs),
    ...rest,
  });
};

describe('closing moment', () => {
  const completion = { id: 'e', type: 'completed', timestamp: iso(at(10, 9)) };
  it.each([
    [
      'resolution time first',
      { status: 'completed', resolutionTime: iso(at(10, 8)), timeline: [completion] },
      at(10, 8),
    ],
    [
      'archived: the completion, not the archiving',
      { status: 'archived', timeline: [completion] },
      at(10, 9),
    ],
    ['completed without a timeline: last change', { status: 'completed' }, at(11, 0)],
    ['archived without a timeline: last change', { status: 'archived' }, at(11, 0)],
    ['open: none', { status: 'in_progress', timeline: [completion] }, null],
  ] as const)('%s', (_, fields, expected) => {
    const t = ticket({ ...fields, timeline: [...(('timeline' in fields && fields.timeline) || [])] });
    expect(closedAt({ ...t, updatedAt: iso(at(11, 0)) })).toBe(expected);
  });
});

describe('metric cards', () => {
  const closedAfter = (hours: number, closedMs: number) =>
    ticket({ status: 'completed', createdMs: closedMs - hours * hourMs, resolutionTime: iso(closedMs) });

  it('leaves an extreme closing time out of the median', () => {
    const tickets = [closedAfter(2, at(15, 10)), closedAfter(4, at(14, 10)), closedAfter(800, at(13, 10))];
    const closing = ticketCards(tickets, now, '/t/').find((c) => c.label === 'Время закрытия');
    expect(closing).toMatchObject({ value: '3', unit: 'ч', note: 'медиана за неделю' });
  });

  it('compares the median with the week before, with a true minus', () => {
    const tickets = [closedAfter(2, at(15, 10)), closedAfter(0.5, at(6, 10))];
    const closing = ticketCards(tickets, now, '/t/').find((c) => c.label === 'Время закрытия');
    expect(closing?.note).toBe('+1,5 ч за неделю');
    expect(weekTrend(-3)).toBe('−3 за неделю');
    expect(weekTrend(0)).toBe('без изменений за неделю');
  });

  it('counts open tickets against a week ago and names the oldest waiting one', () => {
    const tickets = [
      ticket({ createdMs: at(1, 10), objectName: 'Ленина, 5' }),
      ticket({ createdMs: at(15, 10), status: 'completed', resolutionTime: iso(at(15, 12)) }),
      ticket({ createdMs: at(16, 12, 20), assignedMechanicName: 'Сергей Петров' }),
      ticket({ createdMs: at(16, 11), status: 'proposed' }),
    ];
    const [open, waiting] = ticketCards(tickets, now, '/t/');
    expect(open).toMatchObject({ value: '2', note: '+1 за неделю' });
    expect(waiting).toMatchObject({ value: '1', note: 'Ленина, 5 · 1 дек', noteStrong: true });
  });

  it('follows a later minute and a new store list rather than a held result', () => {
    const list = [closedAfter(2, at(15, 10))];
    const closing = (tickets: Ticket[], when: number) =>
      ticketCards(tickets, when, '/t/').find((c) => c.label === 'Время закрытия');
    expect(closing(list, now)?.value).toBe('2');
    expect(closing(list, now + 8 * 24 * hourMs)).toMatchObject({ value: '—' });
    const grown = [...list, ticket({ createdMs: at(16, 11) })];
    expect(ticketCards(grown, now, '/t/')[0].value).toBe('1');
    expect(attentionOrder(grown)).toHaveLength(1);
  });

  it.each([
    ['no lifts', [], [], { value: '0', unit: undefined as string | undefined, note: 'Лифтов нет' }],
    [
      'all working',
      [{ liftsCount: 4, workingLiftsCount: 4 }],
      [],
      { unit: 'из 4', note: 'Открытых заявок об остановке нет' },
    ],
    [
      'two stopped since a stoppage today',
      [{ liftsCount: 9, liftsOnlyCount: 8, workingLiftsCount: 6 }],
      [ticket({ ticketType: 'stopped', eventTime: iso(at(16, 9, 5)) })],
      { value: '6', unit: 'из 8', note: '2 стоят с 09:05' },
    ],
  ] as const)('lifts card: %s', (_, objects, tickets, expected) => {
    const { unit, ...rest } = liftsCard(objects, tickets, now);
    expect({ unit, ...rest }).toMatchObject(expected);
    expect(unit).toBe(expected.unit);
  });
});

it('puts the stuck ticket first, then stoppages, then new before taken, newest first', () => {
  const taken = ticket({ status: 'in_progress', createdMs: at(16, 12) });
  const fresh = ticket({ createdMs: at(16, 11) });
  const older = ticket({ createdMs: at(16, 10) });
  const stopped = ticket({ ticketType: 'stopped', createdMs: at(16, 9) });
  const stuck = ticket({ ticketType: 'stuck', status: 'in_progress', createdMs: at(15, 9) });
  const done = ticket({ ticketType: 'stuck', status: 'completed' });
  expect(attentionOrder([taken, fresh, older, stopped, stuck, done]).map((t) => t.id)).toEqual(
    [stuck, stopped, fresh, older, taken].map((t) => t.id),
  );
});

describe("today's shifts", () => {
  const shift = (id: string, start: number, end: number): ShiftRecord => ({
    id,
    userId: 7,
    employeeName: id,
    startTime: iso(start),
    endTime: iso(end),
  });

  it('clips shifts to today: a night shift begun yesterday, one running past midnight, one of yesterday', () => {
    const rows = shiftRows(
      [
        shift('вечер', at(16, 20), at(17, 8)),
        shift('ночь', at(15, 22), at(16, 6)),
        shift('вчера', at(15, 8), at(15, 20)),
      ],
      [],
      now,
    );
    expect(rows.map((r) => [r.id, r.hours, r.status, r.running])).toEqual([
      ['ночь', '00:00–06:00', 'Смена закончилась', false],
      ['вечер', '20:00–24:00', 'Смена впереди', false],
    ]);
  });

  it('shows a running field ticket and its trip', () => {
    const onWay = ticket({
      assignedMechanicId: '7',
      fieldStage: 'enRoute',
      status: 'in_progress',
      enRouteAt: iso(at(16, 11)),
    });
    const [row] = shiftRows([shift('день', at(16, 8), at(16, 17))], [onWay], now);
    expect(row).toMatchObject({ status: 'В пути', running: true, trips: '11:00–12:30' });
  });
});

it('lists the required set-up steps left with the counted word', () => {
  const step = (key: string, done: boolean, required = true) => ({ key, title: key, required, done });
  const view = setupView([
    step('org_profile', true),
    step('objects', false),
    step('team', false),
    step('telephony', false, false),
  ]);
  expect(view.reminder).toBe('Осталось 2 шага: объекты, сотрудники.');
  expect(view.phases.map((p) => p.status)).toEqual(['Готово', 'Следующий этап', '0 из 1']);
  expect(view.continueHref).toBe('/cabinet/onboarding/#objects');
  expect(view.extraHref).toBe('/cabinet/onboarding/#telephony');
});
