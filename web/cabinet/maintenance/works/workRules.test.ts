import { describe, expect, it } from 'vitest';
import { ApiError } from '../../../core/api';
import type { MaintenanceRecord, Visit, VisitWork } from '../shared/planRecords';
import { visitRow } from '../shared/visitRow';
import {
  mayReport,
  materialsOf,
  previousRecord,
  recordHistory,
  recordNumber,
  timeTrack,
} from './recordRules';
import { completionMemory, completionRequests, completionResult, outcomeUnknown } from './visitCompletion';
import {
  completionLiftTitle,
  entrancesText,
  monthChoices,
  relativeDay,
  typeLine,
  visitCategory,
  visitDescription,
  visitRecords,
  visitStatusText,
} from './visitRules';

const work = (assetId: string, change: Partial<VisitWork> = {}): VisitWork => ({
  assetId,
  produces: 'maintenance',
  planSlug: 'to-1',
  planName: 'ТО-1',
  period: '2026-03',
  done: false,
  ...change,
});

function row(works: VisitWork[], change: Partial<Visit> = {}) {
  const visit: Visit = { date: '2026-03-10', objectId: 'o1', mechanicId: '4', works, ...change };
  const objects = new Map([['o1', { title: 'ЖК Солнечный', address: 'ул. Солнечная, 1' }]]);
  const lifts = new Map(
    ['1', '2', '3'].map((id) => [
      id,
      {
        location: `Подъезд ${id}, Лифт ${id}`,
        modelName: null,
        factoryNumber: null,
        registrationNumber: `12${id}`,
      },
    ]),
  );
  return visitRow(visit, objects, lifts);
}

describe('a visit as the hub reads it', () => {
  const today = '2026-03-10';
  it.each([
    // works, date, category, status
    [[work('1', { done: true })], '2026-03-05', 'done', 'Выполнено'],
    [[work('1', { done: true }), work('2')], '2026-03-09', 'overdue', 'Частично выполнено'],
    [[work('1')], '2026-03-09', 'overdue', 'Просрочено'],
    [[work('1')], '2026-03-10', 'planned', 'Сегодня'],
    [[work('1')], '2026-03-12', 'planned', 'Запланировано'],
    [[work('1')], '2026-02-20', 'overdue', 'Просрочено'],
  ] as const)('%#: category and status', (works, date, category, status) => {
    const r = row([...works], { date });
    expect(visitCategory(r, today)).toBe(category);
    expect(visitStatusText(r, today)).toBe(status);
  });

  it('describes a visit by its works, else its address, else the regime', () => {
    expect(visitDescription(row([work('1', { reason: ' Замена ' }), work('2', { reason: 'Замена' })]))).toBe(
      'Замена',
    );
    expect(visitDescription(row([work('1', { reason: 'А' }), work('2', { reason: 'Б' })]))).toBe('А. Б');
    expect(visitDescription(row([work('1')]))).toBe('ул. Солнечная, 1');
    expect(visitDescription({ ...row([work('1')]), address: ' ' })).toBe('Работы по регламенту');
  });

  it.each([
    [['Подъезд 2, Лифт 1'], 'Подъезд 2'],
    [['подъезд №3', 'Подъезд 1', 'ПОДЪЕЗД 10', 'Подъезд 1 · №5'], 'Подъезды 1, 3 и 10'],
    [['Подъезд 2', 'Подъезд 1'], 'Подъезды 1 и 2'],
    [['Лифт 1', 'Грузовой'], ''],
  ])('entrances of %j read %j', (labels, text) => {
    expect(entrancesText(labels)).toBe(text);
  });

  it('types count repeated kinds and add the inspection', () => {
    const r = row([
      work('1'),
      work('2'),
      work('3', { planName: 'ТО-3', planSlug: 'to-3' }),
      work('1', { produces: 'inspection', planName: 'Осмотр' }),
    ]);
    expect(typeLine(r)).toBe('ТО-1 ×2 · ТО-3 · Осмотр');
  });

  it.each([
    ['2026-03-10', 'Сегодня'],
    ['2026-03-11', 'Завтра'],
    ['2026-03-13', 'Через 3 дня'],
    ['2026-03-31', 'Через 21 день'],
    ['2026-03-09', '1 день просрочки'],
    ['2026-02-28', '10 дней просрочки'],
  ])('%s is %j', (date, text) => expect(relativeDay(date, '2026-03-10')).toBe(text));

  it.each([
    ['Подъезд 2, Лифт 1 · №123', 'Лифт 1 · №123'],
    ['Корпус 3, подъезд №2, Лифт 4', 'Лифт 4'],
    ['Корпусной лифт · №1', 'Корпусной лифт · №1'],
    ['Корпус 1, подъезд 1 · №004512', 'Лифт · №004512'],
    ['Подъезд 2', 'Подъезд 2'],
  ])('the completion dialog titles %j as %j', (label, title) =>
    expect(completionLiftTitle(label)).toBe(title),
  );

  it('offers the next month, this one and the 23 before', () => {
    const months = monthChoices('2026-03');
    expect(months).toHaveLength(25);
    expect(months[0]).toEqual({ value: '2026-04', label: 'Апрель 2026' });
    expect(months[1].value).toBe('2026-03');
    expect(months[24].value).toBe('2024-04');
  });
});

describe('records of a visit', () => {
  const record = (change: Partial<MaintenanceRecord>): MaintenanceRecord => ({
    id: 'r',
    liftId: '1',
    workType: 'Maintenance-1',
    date: '2026-03-10',
    period: '2026-03',
    status: 'completed',
    createdAt: '2026-03-01T00:00:00Z',
    ...change,
  });
  it('takes the lifts’ records of the period and kind, not voided ones nor other kinds', () => {
    const r = row([work('1'), work('2', { planSlug: 'to-3', planName: 'ТО-3' })]);
    const kept = visitRecords(r, '2026-03', [
      record({ id: 'a' }),
      record({ id: 'b', liftId: '2', workType: 'ТО-3' }),
      record({ id: 'c', liftId: '2' }), // ТО-1 on a lift whose work is ТО-3
      record({ id: 'd', status: 'voided' }),
      record({ id: 'e', period: '2026-02' }),
      record({ id: 'f', liftId: '3' }),
      record({ id: 'g', period: null, date: '2026-03-02' }),
    ]);
    expect(kept.map((x) => x.id)).toEqual(['a', 'b', 'g']);
  });
});

describe('closing a visit', () => {
  const clean = { choice: 'clean' as const, defects: '' };
  it('sends one request per plan month of the open works, lifts in ascending order', () => {
    const r = row([work('3'), work('2', { period: '2026-02' }), work('2'), work('1', { done: true })]);
    const requests = completionRequests(
      r,
      new Set(['1', '2', '3']),
      { '2': clean, '3': clean },
      ' Готово ',
      [],
      '2026-03-10',
    );
    expect(requests?.map((q) => [q.period, q.lifts.map((l) => l.assetId)])).toEqual([
      ['2026-02', ['2']],
      ['2026-03', ['2', '3']],
    ]);
    expect(requests?.[0]).toMatchObject({ objectId: 'o1', date: '2026-03-10', report: 'Готово' });
    expect(requests?.[0]).not.toHaveProperty('reportMediaUrls');
  });

  it('refuses a lift without a result and defects without a text', () => {
    const r = row([work('1'), work('2')]);
    const ticked = new Set(['1', '2']);
    expect(completionRequests(r, ticked, { '1': clean }, '', [], '2026-03-10')).toBeNull();
    expect(
      completionRequests(
        r,
        ticked,
        { '1': clean, '2': { choice: 'defects', defects: '  ' } },
        '',
        [],
        '2026-03-10',
      ),
    ).toBeNull();
    const sent = completionRequests(
      r,
      ticked,
      { '1': clean, '2': { choice: 'defects', defects: ' Скрип ' } },
      '',
      ['k'],
      '2026-03-10',
    );
    expect(sent?.[0].lifts[1].inspection).toEqual({ hasDefects: true, result: 'Скрип' });
    expect(sent?.[0].lifts[0].inspection).toEqual({ hasDefects: false, result: 'Замечаний нет' });
    expect(sent?.[0].reportMediaUrls).toEqual(['k']);
    expect(sent?.[0].report).toBeNull();
  });

  it('counts closed lifts across months and reports the skipped ones', () => {
    const requests = completionRequests(
      row([work('1', { period: '2026-02' }), work('1'), work('2'), work('3')]),
      new Set(['1', '2', '3']),
      { '1': clean, '2': clean, '3': clean },
      '',
      [],
      '2026-03-10',
    )!;
    // Lift 1 is skipped in February but closed in March.
    expect(completionResult(requests, [{ skipped: ['1'] }, { skipped: ['3'] }]).text).toBe(
      'Выезд закрыт: 2 лифта. 1 лифт без работ в этом месяце',
    );
    expect(completionResult(requests, [{ skipped: ['1'] }, { skipped: ['1', '2', '3'] }]).closed).toBe(0);
  });

  it.each([
    [new ApiError(0, 'нет связи'), true],
    [new ApiError(408, 'x'), true],
    [new ApiError(429, 'x'), true],
    [new ApiError(503, 'x'), true],
    [new ApiError(400, 'x'), false],
    [new ApiError(409, 'x'), false],
    [new ApiError(422, 'x'), false],
    [new TypeError('x'), true],
  ])('%o leaves the outcome unknown: %s', (failure, unknown) =>
    expect(outcomeUnknown(failure)).toBe(unknown),
  );

  it('reuses the keys for the same content and refuses other content until the outcome is known', () => {
    let n = 0;
    const memory = completionMemory(() => `k${++n}`);
    const body = completionRequests(row([work('1')]), new Set(['1']), { '1': clean }, 'а', [], '2026-03-10')!;
    const other = completionRequests(
      row([work('1')]),
      new Set(['1']),
      { '1': clean },
      'б',
      [],
      '2026-03-10',
    )!;
    expect(memory.keysFor(body)).toEqual(['k1']);
    memory.settle(new ApiError(0, 'lost'));
    expect(memory.keysFor(body)).toEqual(['k1']);
    expect(memory.keysFor(other)).toBeNull();
    memory.settle(new ApiError(409, 'conflict'));
    expect(memory.keysFor(other)).toEqual(['k2']);
    memory.settle(null);
    expect(memory.keysFor(other)).toEqual(['k3']);
  });
});

describe('a maintenance record', () => {
  const base: MaintenanceRecord = {
    id: 'r1',
    liftId: '1',
    workType: 'ТО-3',
    date: '2026-03-20',
    period: '2026-03',
    status: 'planned',
    createdAt: '2026-03-01T08:00:00Z',
  };
  it('tracks the span since the previous work of its cadence', () => {
    // ТО-3 of 20 March: the span starts on 20 December.
    const track = timeTrack(base, new Date(2026, 1, 3)); // 3 Feb: 45 of 90 days
    expect(track.progress).toBeCloseTo(45 / 90, 2);
    expect(track.tone).toBe('planned');
    expect(timeTrack(base, new Date(2026, 2, 14)).tone).toBe('soon');
    expect(timeTrack(base, new Date(2026, 3, 1))).toEqual({ progress: 1, tone: 'overdue' });
    expect(timeTrack({ ...base, status: 'completed' }, new Date(2026, 3, 1)).tone).toBe('completed');
    expect(timeTrack({ ...base, workType: 'repair' }, new Date(2026, 2, 1)).progress).toBeNull();
  });

  const rights = (list: string[], me = '7') => ({ me, can: (r: string) => list.includes(r) });
  it.each([
    ['voided for anyone', { status: 'voided' as const }, ['maintenance.update.any'], false],
    ['any right on a completed one', { status: 'completed' as const }, ['maintenance.update.any'], true],
    [
      'complete.any on a completed one',
      { status: 'completed' as const },
      ['maintenance.complete.any'],
      false,
    ],
    ['complete.any on a planned one', {}, ['maintenance.complete.any'], true],
    ['update on a planned work', { id: 'plan_1_2026-03' }, ['maintenance.update'], true],
    ['the performer', { performerId: '7', status: 'completed' as const }, [], true],
    ['update on someone else’s', { performerId: '8' }, ['maintenance.update'], false],
    ['update without performer', { performerId: null }, ['maintenance.update'], true],
    ['update without performer, completed', { status: 'completed' as const }, ['maintenance.update'], false],
  ])('%s', (_, change, list, allowed) => {
    expect(mayReport({ ...base, ...change }, rights(list))).toBe(allowed);
  });

  it('numbers, history and the previous work', () => {
    expect(recordNumber({ transcribedAt: 'x', paperNumber: '12', shortId: '5' })).toBe('№ 12');
    expect(recordNumber({ transcribedAt: 'x', paperNumber: null, shortId: null })).toBe('Архивная запись');
    expect(recordNumber({ transcribedAt: null, paperNumber: '12', shortId: '5' })).toBe('№ 5');
    const done = {
      ...base,
      status: 'completed' as const,
      performerName: 'Петров',
      signedAt: '2026-03-21T10:00:00Z',
    };
    expect(recordHistory(done).map((e) => [e.label, e.who])).toEqual([
      ['Выполнено', 'Петров'],
      ['Запланировано', 'Петров'],
      ['Создано', 'Не назначен'],
    ]);
    expect(recordHistory({ ...base, id: 'plan_1_2026-03' }).find((e) => e.label === 'Создано')?.who).toBe(
      'По регламенту',
    );
    const older = (id: string, date: string, change: Partial<MaintenanceRecord> = {}) => ({
      ...base,
      id,
      date,
      status: 'completed' as const,
      ...change,
    });
    expect(
      previousRecord(base, [
        older('a', '2025-12-10'),
        older('b', '2025-09-10'),
        older('c', '2026-01-10', { workType: 'Maintenance-1' }),
        older('d', '2026-02-10', { voidedAt: 'x' }),
        older('e', '2026-04-10'),
      ])?.id,
    ).toBe('a');
  });

  it('sums the write-offs per item', () => {
    expect(
      materialsOf(
        [
          { type: 'writeoff', itemId: 'i1', quantity: 2 },
          { type: 'writeoff', itemId: 'i1', quantity: 1.5 },
          { type: 'receipt', itemId: 'i1', quantity: 10 },
          { type: 'writeoff', itemId: 'gone', quantity: 1 },
        ],
        [{ id: 'i1', name: 'Масло', unit: 'л' }],
      ),
    ).toEqual(['Масло 3,5 л', 'Позиция 1']);
  });
});
