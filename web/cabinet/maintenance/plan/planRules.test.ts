import { describe, expect, it } from 'vitest';
import type { WorkCalendarDay } from '../shared/maintenanceApi';
import type { Visit, VisitWork } from '../shared/planRecords';
import { visitRow } from '../shared/visitRow';
import { cellText, cellTone, mechanicRows, shownDays } from './boardModel';
import { assignRequests, sendAll } from './handOver';
import { isNonWorkingDay, moveDayProblem, moveRange, shiftRequests } from './moveRules';
import { cycleGroups, dayListText, monthsToLayOut, skipText } from './setupModel';

const work = (fields: Partial<VisitWork>): VisitWork => ({
  assetId: 'l1',
  produces: 'maintenance',
  planName: 'ТО-1',
  period: '2026-03',
  done: false,
  ...fields,
});
const row = (visit: Partial<Visit>) =>
  visitRow(
    { date: '2026-03-10', objectId: 'o1', mechanicId: '7', works: [], ...visit },
    new Map(),
    new Map(),
  );

describe('moving a visit', () => {
  // March 2026: the 14th is a Saturday, the 9th a Monday.
  it.each<[string, WorkCalendarDay[] | null, boolean]>([
    ['2026-03-14', [], true],
    ['2026-03-14', [{ date: '2026-03-14', kind: 'workday' }], false],
    ['2026-03-15', [{ date: '2026-03-15', kind: 'short' }], false],
    ['2026-03-09', [{ date: '2026-03-09', kind: 'holiday' }], true],
    ['2026-03-10', [{ date: '2026-03-10', kind: 'day_off' }], true],
    ['2026-03-10', [], false],
    ['2026-03-14', null, true], // calendar failed: the weekday rule alone
    ['2026-03-09', null, false],
  ])('%s with calendar %j is a day off: %s', (day, calendar, off) => {
    expect(isNonWorkingDay(day, calendar)).toBe(off);
  });

  it('allows today to the month’s end, never the past or another month', () => {
    expect(moveRange('2026-03', '2026-03-11')).toEqual({ min: '2026-03-11', max: '2026-03-31' });
    expect(moveRange('2026-04', '2026-03-11')).toEqual({ min: '2026-04-01', max: '2026-04-30' });
    expect(moveDayProblem('2026-03-10', '2026-03', '2026-03-11')).toBe(
      'Перенос только вперед — не раньше сегодня.',
    );
    expect(moveDayProblem('2026-04-01', '2026-03', '2026-03-11')).toBe('Только внутри месяца');
    expect(moveDayProblem('2026-03-11', '2026-03', '2026-03-11')).toBeNull();
  });

  it('sends one shift per plan month of the open works', () => {
    const visit = row({
      works: [
        work({ assetId: 'a', period: '2026-02' }),
        work({ assetId: 'a', produces: 'inspection', period: '2026-02' }),
        work({ assetId: 'b', period: '2026-03' }),
        work({ assetId: 'c', period: '2026-03', done: true }),
      ],
    });
    expect(shiftRequests(visit, '2026-03-20')).toEqual([
      { produces: 'maintenance', period: '2026-02', scope: { assetIds: ['a'] }, shiftedTo: '2026-03-20' },
      { produces: 'maintenance', period: '2026-03', scope: { assetIds: ['b'] }, shiftedTo: '2026-03-20' },
    ]);
  });
});

describe('handing a visit over', () => {
  it('assigns each plan month’s lifts separately', () => {
    const visit = row({
      works: [work({ assetId: 'a', period: '2026-02' }), work({ assetId: 'b' }), work({ assetId: 'a' })],
    });
    expect(assignRequests(visit, '9', '2026-03')).toEqual([
      { objectId: 'o1', mechanicId: '9', period: '2026-02', assetIds: ['a'] },
      { objectId: 'o1', mechanicId: '9', period: '2026-03', assetIds: ['b', 'a'] },
    ]);
  });

  it('goes on after a failed month and reports the failures', async () => {
    const sent: string[] = [];
    const failures = await sendAll(['2026-02', '2026-03'], async (period) => {
      sent.push(period);
      if (period === '2026-02') throw new Error('no occurrence');
    });
    expect(sent).toEqual(['2026-02', '2026-03']);
    expect(failures).toHaveLength(1);
  });
});

describe('the setup', () => {
  it.each([
    [[1, 2, 3, 4, 5], 'Пн–Пт'],
    [[1, 3], 'Пн, Ср'],
    [[1, 2], 'Пн, Вт'],
    [[5, 1, 2, 3], 'Пн–Ср, Пт'],
    [[], 'дни не выбраны'],
  ])('days %j read %s', (days, text) => {
    expect(dayListText(days)).toBe(text);
  });

  it('lists an object with mixed cycles first as "Разные"', () => {
    const entry = (assetId: string, objectId: string, anchorDate: string | null) => ({
      assetId,
      objectId,
      anchorDate,
      source: 'house' as const,
    });
    const objects = [
      { id: 'a', title: 'Первый', address: null, liftsCount: 1, workingLiftsCount: 1 },
      { id: 'b', title: 'Второй', address: null, liftsCount: 3, workingLiftsCount: 3 },
    ];
    const groups = cycleGroups(
      [
        entry('1', 'a', '2026-05-01'),
        entry('2', 'b', '2026-03-01'),
        entry('3', 'b', '2026-03-01'),
        entry('4', 'b', null),
      ],
      objects,
    );
    expect(groups.map((g) => [g.title, g.pending, g.month, g.mixed])).toEqual([
      ['Второй', 1, null, true],
      ['Первый', 0, 5, false],
    ]);
  });

  it('counts skip reasons by label', () => {
    expect(skipText([{ reason: 'ownRule' }, { reason: 'ownRule' }, { reason: 'weird' }])).toBe(
      '2 — у лифта своя дата; 1 — не изменен',
    );
  });

  it('lays out only the next month when the current one is laid out', () => {
    const settings = {
      liftsPerDay: 3,
      workdays: [1, 2, 3, 4, 5],
      planDay: 25,
      pushEnabled: true,
      configured: true,
      months: [{ period: '2026-03', laidOutAt: '2026-03-01T00:00:00Z' }],
    };
    expect(monthsToLayOut(settings, '2026-03', '2026-04')).toEqual(['2026-04']);
    expect(monthsToLayOut({ ...settings, months: [] }, '2026-03', '2026-04')).toEqual(['2026-03', '2026-04']);
  });
});

describe('the month board', () => {
  it.each([
    [2, false, 'low', '2'],
    [3, false, 'middle', '3'],
    [4, false, 'over', '4 !'],
    [4, true, 'flagged', '4'],
    [0, false, 'empty', '·'],
  ] as const)('with norm 3, %i lifts (no mechanic: %s) is %s', (lifts, unassigned, tone, text) => {
    expect(cellTone(lifts, 3, unassigned)).toBe(tone);
    expect(cellText(lifts, cellTone(lifts, 3, unassigned))).toBe(text);
  });

  it('shows working days that are not holidays, and any day with visits', () => {
    const days = shownDays(
      '2026-03',
      [1, 2, 3, 4, 5],
      [{ date: '2026-03-09', kind: 'holiday' }],
      [{ date: '2026-03-14' }],
    );
    expect(days).toHaveLength(22 - 1 + 1);
    expect(days).not.toContain('2026-03-09');
    expect(days).toContain('2026-03-14');
    expect(days).not.toContain('2026-03-15');
  });

  it('orders mechanics by lifts then name, adds idle ones from the dry run, "Без механика" last', () => {
    const rows = [
      row({ mechanicId: '1', mechanicName: 'Петров', works: [work({ assetId: 'a' })] }),
      row({ mechanicId: '2', mechanicName: 'Орлов', works: [work({ assetId: 'b' })] }),
      row({ mechanicId: '', works: [work({ assetId: 'c' }), work({ assetId: 'd' })] }),
    ];
    const mechanics = mechanicRows(rows, [
      { mechanicId: 1, name: 'Петров', lifts: 1 },
      { mechanicId: 3, name: 'Андреев', lifts: 0 },
    ]);
    expect(mechanics.map((m) => [m.name, m.lifts])).toEqual([
      ['Орлов', 1],
      ['Петров', 1],
      ['Андреев', 0],
      ['Без механика', 2],
    ]);
  });
});
