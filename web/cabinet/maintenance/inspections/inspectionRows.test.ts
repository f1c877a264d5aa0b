import { describe, expect, it } from 'vitest';
import type { InspectionRecord } from '../shared/inspectionRecords';
import { inspectionErrorText, inspectionResult } from '../shared/inspectionRecords';
import type { ScheduleOccurrence } from '../shared/planRecords';
import { ApiError } from '../../../core/api';
import { closedRows, dueRows } from './inspectionRows';

const today = new Date(2026, 2, 15);
const record = (over: Partial<InspectionRecord>): InspectionRecord => ({
  id: 'r',
  liftId: 'L1',
  plannedDate: '2026-03-05',
  period: '2026-03',
  status: 'planned',
  ...over,
});
const occurrence = (assetId: string, period: string, date: string): ScheduleOccurrence => ({
  assetId,
  period,
  date,
  produces: 'inspection',
});

describe('inspection rows', () => {
  it('lists planned records and occurrences without a live record, oldest first', () => {
    const rows = dueRows(
      [
        record({ id: 'p-mar', liftId: 'L1' }),
        record({ id: 'p-feb', liftId: 'L2', plannedDate: '2026-02-10', period: '2026-02' }),
        record({ id: 'done', liftId: 'L3', status: 'done' }),
        record({ id: 'void', liftId: 'L4', status: 'void' }),
      ],
      [
        occurrence('L1', '2026-03', '2026-03-05'), // its planned record is the row
        occurrence('L3', '2026-03', '2026-03-06'), // done: not due
        occurrence('L4', '2026-03', '2026-03-07'), // only a voided record: still due
        occurrence('L5', '2026-02', '2026-02-01'),
      ],
      today,
    );
    expect(rows.map((r) => [r.key, r.state])).toEqual([
      ['plan_L5_2026-02', 'overdue'],
      ['p-feb', 'overdue'],
      ['p-mar', 'planned'],
      ['plan_L4_2026-03', 'planned'],
    ]);
  });

  it('takes the period from the planned date when a record has none', () => {
    const [row] = dueRows([record({ period: null, plannedDate: '2026-01-20' })], [], today);
    expect(row.period).toBe('2026-01');
    expect(row.state).toBe('overdue');
  });

  it('closed rows: everything not planned, moved ones only carried over, newest first', () => {
    const records = [
      record({ id: 'a', status: 'done', plannedDate: '2026-01-02' }),
      record({ id: 'b', status: 'void', plannedDate: '2026-02-02' }),
      record({
        id: 'c',
        status: 'done',
        hasDefects: true,
        plannedDate: '2025-12-02',
        transcribedAt: '2026-01-01T00:00:00Z',
      }),
      record({ id: 'd' }),
    ];
    expect(closedRows(records, false, today).map((r) => [r.key, r.state])).toEqual([
      ['b', 'void'],
      ['a', 'done'],
      ['c', 'defects'],
    ]);
    expect(closedRows(records, true, today).map((r) => r.key)).toEqual(['c']);
  });
});

describe('inspection result and errors', () => {
  it.each([
    ['', false, { ok: true, result: 'Замечаний нет' }],
    ['  Трос заменен ', false, { ok: true, result: 'Трос заменен' }],
    ['Скрип двери', true, { ok: true, result: 'Скрип двери' }],
    ['', true, { ok: false, error: 'Опишите выявленные неисправности.' }],
    ['ЗАМЕЧАНИЙ НЕТ', true, { ok: false, error: 'Опишите выявленные неисправности.' }],
  ])('result of %j with defects %j', (text, defects, expected) => {
    expect(inspectionResult(text, defects)).toEqual(expected);
  });

  it.each([
    [
      new ApiError(409, 'Запись закрыта', 'inspections/already_closed', { error: 'Already Closed' }),
      'Запись уже закрыта — заполненную строку не переписывают',
    ],
    [
      new ApiError(400, 'Много', undefined, { error: 'too many records per request' }),
      'Слишком много записей за один раз',
    ],
    [new ApiError(409, 'x', undefined, { error: 'row is voided' }), 'Запись аннулирована'],
    [new ApiError(403, 'Нет прав'), 'Нет доступа к этому действию'],
    [new ApiError(500, 'Сбой сервера'), 'Сбой сервера'],
    [new Error(''), 'Не удалось изменить запись осмотра. Повторите'],
  ])('maps %s', (failure, text) => {
    expect(inspectionErrorText(failure)).toBe(text);
  });
});
