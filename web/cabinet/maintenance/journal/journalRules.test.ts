import { describe, expect, it } from 'vitest';
import { ApiError } from '../../../core/api';
import type { MaintenanceRecord, ScheduleOccurrence } from '../shared/planRecords';
import type { LiftRecord, ObjectRecord } from '../shared/registry';
import { historyRows, rangeBounds, rangeMonths } from './historyRows';
import { exportBody, maintenanceExportError } from './journalApi';
import {
  buildRows,
  groupByMonth,
  modeLists,
  refusalText,
  rowCaption,
  type JournalRow,
  type Registry,
} from './journalRows';
import { forwardAddress } from './MaintenanceViewPage';

const today = new Date(2026, 2, 10, 9, 0);

const lift = (id: string, objectId: string, registrationNumber: string): LiftRecord => ({
  id,
  objectId,
  location: `Подъезд ${id}`,
  entrance: null,
  modelName: null,
  factoryNumber: null,
  registrationNumber,
  kind: null,
  stopsCount: 9,
  capacity: 400,
  nextServiceDate: null,
  decommissionedAt: null,
});
const registry: Registry = {
  objects: new Map<string, ObjectRecord>([
    ['o1', { id: 'o1', title: 'ЖК Солнечный', address: 'Ленина, 5', liftsCount: 2, workingLiftsCount: 2 }],
  ]),
  lifts: new Map([
    ['1', lift('1', 'o1', 'R-1')],
    ['2', lift('2', 'o1', 'R-2')],
  ]),
};

const record = (id: string, change: Partial<MaintenanceRecord> = {}): MaintenanceRecord => ({
  id,
  liftId: '1',
  workType: 'Maintenance-1',
  date: '2026-03-05',
  period: '2026-03',
  status: 'completed',
  createdAt: '2026-03-01T08:00:00Z',
  ...change,
});
const occurrence = (assetId: string, period: string, date: string): ScheduleOccurrence => ({
  assetId,
  period,
  date,
  produces: 'maintenance',
  planSlug: 'to-1',
  planName: 'ТО-1',
  objectId: 'o1',
});

describe('journal rows', () => {
  it.each<[string, MaintenanceRecord[], string[]]>([
    ['a standing plan record stands for its work', [record('r1', { status: 'planned' })], ['r1']],
    ['a completed one too', [record('r1')], ['r1']],
    ['a voided record gives the work back', [record('r1', { status: 'voided' })], ['r1', 'plan_1_2026-03']],
    [
      'a deleted completed row stays and gives the work back',
      [record('r1', { deletedAt: '2026-03-09T10:00:00Z' })],
      ['r1', 'plan_1_2026-03'],
    ],
    [
      'a deleted planned row is gone',
      [record('r1', { status: 'planned', deletedAt: '2026-03-09' })],
      ['plan_1_2026-03'],
    ],
    [
      'a repair of the month is not the plan work',
      [record('r1', { workType: 'ТР' })],
      ['r1', 'plan_1_2026-03'],
    ],
    ['the same id twice is one row', [record('r1'), record('r1')], ['r1']],
  ])('%s', (_, records, keys) => {
    const rows = buildRows(
      records,
      [occurrence('1', '2026-03', '2026-03-05'), occurrence('1', '2026-03', '2026-03-05')],
      registry,
    );
    expect(rows.map((r) => r.key)).toEqual(keys);
  });

  it('fills a row from a record or an occurrence', () => {
    const [fromRecord, fromPlan] = buildRows(
      [record('r1', { liftId: '2', performerName: 'Сергей Петров', creatorName: null, deletedAt: 'x' })],
      [occurrence('1', '2026-02', '2026-02-03')],
      registry,
    );
    expect(fromRecord).toMatchObject({
      objectId: 'o1',
      address: 'Ленина, 5',
      work: 'ТО-1',
      number: 'R-2',
      done: true,
      voided: true,
      deleted: true,
      performer: 'Сергей Петров',
    });
    expect(fromPlan).toMatchObject({
      key: 'plan_1_2026-02',
      performer: 'По регламенту',
      number: 'R-1',
      done: false,
    });
  });
});

describe('row captions on 10 March 2026', () => {
  const row = (change: Partial<JournalRow>): JournalRow => ({
    key: 'k',
    record: null,
    liftId: '1',
    liftName: null,
    objectId: null,
    address: null,
    work: 'ТО-1',
    number: null,
    date: '2026-03-10',
    period: '2026-03',
    done: false,
    voided: false,
    deleted: false,
    performer: '',
    creator: null,
    transcribed: false,
    ...change,
  });
  it.each<[string, Partial<JournalRow>, string, string, string]>([
    [
      'last month, dated the 3rd',
      { period: '2026-02', date: '2026-02-03' },
      'Просрочено',
      'Просрочено на 35 дней',
      'overdue',
    ],
    [
      'last month, moved to today',
      { period: '2026-02', date: '2026-03-10' },
      'Просрочено',
      'Просрочено на 1 день',
      'overdue',
    ],
    [
      'last month, the 28th',
      { period: '2026-02', date: '2026-02-28' },
      'Просрочено',
      'Просрочено на 10 дней',
      'overdue',
    ],
    ['yesterday this month', { date: '2026-03-09' }, 'Запланировано', 'До конца месяца', 'soon'],
    ['today', {}, 'Запланировано', 'Сегодня', 'soon'],
    ['tomorrow', { date: '2026-03-11' }, 'Запланировано', 'Завтра', 'soon'],
    ['in three days', { date: '2026-03-13' }, 'Запланировано', 'Через 3 дня', 'soon'],
    ['in a week', { date: '2026-03-17' }, 'Запланировано', 'Через 7 дней', 'soon'],
    ['in 21 days', { date: '2026-03-31' }, 'Запланировано', 'Через 21 день', 'planned'],
    ['done', { done: true, period: '2026-02' }, 'Выполнено', '', 'done'],
    ['voided', { voided: true, done: true }, 'Аннулирована', '', 'voided'],
    ['deleted', { voided: true, deleted: true, done: true }, 'Удалена', '', 'voided'],
  ])('%s', (_, change, label, caption, tone) => {
    expect(rowCaption(row(change), today)).toEqual({ label, caption, tone });
  });

  it('splits rows into the modes and groups done ones by month, newest first', () => {
    const rows = [
      row({ key: 'a', period: '2026-02', date: '2026-02-03' }),
      row({ key: 'b', date: '2026-03-20' }),
      row({ key: 'c', date: '2026-03-12' }),
      row({ key: 'd', done: true, period: '2026-01', date: '2026-01-15' }),
      row({ key: 'e', done: true, period: '2026-03', date: '2026-03-02', transcribed: true }),
      row({ key: 'f', voided: true, period: '2026-03', date: '2026-03-04' }),
      row({ key: 'g', done: true, period: '2025-12', date: '2025-12-10' }),
    ];
    const lists = modeLists(rows, { from: '2026-01', to: '2026-12' }, today);
    expect(lists.overdue.map((r) => r.key)).toEqual(['a']);
    expect(lists.planned.map((r) => r.key)).toEqual(['c', 'b']);
    expect(lists.done.map((r) => r.key)).toEqual(['f', 'e', 'd']);
    expect(lists.moved.map((r) => r.key)).toEqual(['e']);
    expect(groupByMonth(lists.done).map((g) => [g.heading, g.rows.map((r) => r.key)])).toEqual([
      ['Март 2026', ['f', 'e']],
      ['Январь 2026', ['d']],
    ]);
  });
});

describe('deletion refusals', () => {
  it.each([
    [1, '1 запись осталась в журнале — ее внес другой сотрудник'],
    [2, '2 записи остались в журнале — их внес другой сотрудник'],
    [5, '5 записей остались в журнале — их внес другой сотрудник'],
    [11, '11 записей остались в журнале — их внес другой сотрудник'],
    [21, '21 запись осталась в журнале — ее внес другой сотрудник'],
    [22, '22 записи остались в журнале — их внес другой сотрудник'],
  ])('%i kept', (k, text) => {
    expect(refusalText(k)).toBe(text);
  });
});

describe('the journal export', () => {
  it.each([
    [
      { from: '2026-01-01', to: '2026-12-31', journalNumber: ' 12/3 ', objectId: 'o1', liftId: '2' },
      { format: 'pdf', journalNumber: '12/3', liftIds: ['2'], from: '2026-01-01', to: '2026-12-31' },
    ],
    [
      { from: '2026-03-01', to: '2026-03-31', journalNumber: '', objectId: 'o1', liftId: null },
      { format: 'pdf', objectId: 'o1', from: '2026-03-01', to: '2026-03-31' },
    ],
    [
      { from: '2025-01-01', to: '2025-12-31' },
      { format: 'pdf', from: '2025-01-01', to: '2025-12-31' },
    ],
  ])('sends %j as %j', (request, body) => {
    expect(exportBody(request)).toEqual(body);
  });

  it.each([
    [
      new ApiError(404, 'Нечего печатать', 'maintenance/planned_only', {
        error: 'planned only: no performed records in the period',
      }),
      'Выполненных записей за период нет. Плановые попадут в журнал после выполнения',
    ],
    [
      new ApiError(404, 'Нечего печатать', 'maintenance/no_records', { error: 'no records in the period' }),
      'За выбранный период записей нет',
    ],
    [new ApiError(404, 'Not Found'), 'За выбранный период записей нет'],
    [
      new ApiError(403, 'x', 'maintenance/forbidden', { error: 'forbidden: no right' }),
      'Нет доступа к этому разделу',
    ],
    [new ApiError(502, ''), 'Сервер не смог обработать запрос'],
    [new Error(''), 'Не удалось выгрузить журнал'],
  ])('maps a failure to its text (%#)', (failure, text) => {
    expect(maintenanceExportError(failure)).toBe(text);
  });
});

describe('history', () => {
  it('covers the current month and the ones before it', () => {
    expect(rangeMonths(3, today)).toEqual(['2026-01', '2026-02', '2026-03']);
    expect(rangeMonths(12, today)[0]).toBe('2025-04');
    expect(rangeBounds(6, today)).toEqual({ from: '2025-10-01', to: '2026-03-31' });
  });

  it('keeps completed standing rows of the lifts in scope, newest first', () => {
    const rows = historyRows(
      [
        record('old', { date: '2026-01-05' }),
        record('same-day-early', { date: '2026-03-05', createdAt: '2026-03-05T08:00:00Z' }),
        record('same-day-late', { date: '2026-03-05', createdAt: '2026-03-05T12:00:00Z' }),
        record('planned', { status: 'planned' }),
        record('voided', { status: 'voided', voidedAt: 'x' }),
        record('deleted', { deletedAt: 'x' }),
        record('other-lift', { liftId: '2' }),
        record('old'),
      ],
      new Set(['1']),
    );
    expect(rows.map((r) => r.id)).toEqual(['same-day-late', 'same-day-early', 'old']);
  });
});

describe('the old record address', () => {
  it.each([
    [
      'id=r1&liftId=1',
      '/cabinet/work/maintenance/view/?id=r1&liftId=1&returnTo=%2Fcabinet%2Fmaintenance%2Fjournal%2F',
    ],
    [
      'id=r1&returnTo=%2Fcabinet%2Fwork%2F',
      '/cabinet/work/maintenance/view/?id=r1&returnTo=%2Fcabinet%2Fwork%2F',
    ],
  ])('forwards %s', (query, address) => {
    expect(forwardAddress(new URLSearchParams(query))).toBe(address);
  });
});
