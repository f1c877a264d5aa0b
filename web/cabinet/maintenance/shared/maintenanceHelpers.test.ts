import { describe, expect, it } from 'vitest';
import { ApiError } from '../../../core/api';
import { cycleSlug, periodHeading, workClassOf, workTypeLabel } from './maintenanceKinds';
import { maintenanceErrorText } from './maintenanceErrorText';
import { performersOf } from './mechanics';
import { occurrenceRecord, parsePlanOccurrenceId, planOccurrenceId } from './planRecords';
import { visitRow, worksLabel } from './visitRow';
import type { Visit, VisitWork } from './planRecords';

describe('the yearly cycle', () => {
  // Anchor March: months Jan … Dec.
  it('gives the kinds of a March anchor across the year', () => {
    const kinds = Array.from({ length: 12 }, (_, i) => cycleSlug(3, i + 1));
    expect(kinds).toEqual([
      'to-1', // Jan
      'to-12', // Feb: the month before the anchor
      'to-1', // Mar
      'to-1', // Apr
      'to-3', // May
      'to-1', // Jun
      'to-1', // Jul
      'to-6', // Aug
      'to-1', // Sep
      'to-1', // Oct
      'to-3', // Nov
      'to-1', // Dec
    ]);
  });

  it('wraps around the year for a January anchor', () => {
    expect(cycleSlug(1, 12)).toBe('to-12');
    expect(cycleSlug(1, 6)).toBe('to-6');
    expect(cycleSlug(1, 1)).toBe('to-1');
  });
});

describe('work types', () => {
  it.each([
    ['Maintenance-1', 'ТО-1', 'maintenance'],
    ['Maintenance-12', 'ТО-12', 'maintenance'],
    ['to', 'ТО', 'maintenance'],
    ['ПТО', 'ПТО', 'maintenance'],
    ['Scheduled repair', 'Плановый ремонт', 'repair'],
    ['Ремонт', 'Ремонт', 'repair'],
    ['other', 'Прочее', 'other'],
    ['Покраска', 'Покраска', 'other'],
  ])('%s reads %s and is %s', (type, label, kind) => {
    expect(workTypeLabel(type)).toBe(label);
    expect(workClassOf(type)).toBe(kind);
  });

  it('shows a missing type as a dash and headings as "Март 2026"', () => {
    expect(workTypeLabel(null)).toBe('—');
    expect(periodHeading('2026-03')).toBe('Март 2026');
  });
});

describe('maintenanceErrorText', () => {
  const fail = (status: number, body: Record<string, string> | undefined, message = '') =>
    new ApiError(status, message, body?.code, body);

  it.each([
    [fail(422, { error: 'date must be inside the month', message: 'x' }), 'Только внутри месяца'],
    [fail(422, { error: 'date must be not before today' }), 'Перенос только вперед — не раньше сегодня.'],
    [fail(403, { error: 'plan.own moves the date only' }), 'Своим правом можно перенести только дату'],
    [fail(422, { error: 'no occurrence in this period' }), 'В этом месяце работ по плану нет'],
    [fail(400, { error: 'invalid liftsPerDay: 1–10' }), 'Проверьте введенные данные'],
    [fail(403, { error: 'forbidden: no right' }), 'Нет доступа к этому разделу'],
    [fail(500, { error: 'internal' }), 'Сервер не смог обработать запрос'],
    [fail(409, { error: 'update failed' }), 'Запасной текст'],
    [fail(409, { message: 'Запись занята' }), 'Запись занята'],
    [fail(403, undefined), 'Нет доступа к этому разделу'],
    [fail(422, undefined), 'Проверьте введенные данные'],
    [fail(503, undefined), 'Сервер не смог обработать запрос'],
    [fail(404, undefined), 'Запасной текст'],
  ])('%#: %s', (failure, text) => {
    expect(maintenanceErrorText(failure, 'Запасной текст')).toBe(text);
  });

  it('scans the table in order: "already closed" wins over "voided" in one text', () => {
    expect(maintenanceErrorText(fail(409, { error: 'already closed and voided' }), '')).toBe(
      'Запись уже закрыта — заполненную строку не переписывают',
    );
  });
});

describe('planOccurrenceId', () => {
  it('round-trips a lift id that itself holds underscores', () => {
    const id = planOccurrenceId('lift_7', '2026-03');
    expect(id).toBe('plan_lift_7_2026-03');
    expect(parsePlanOccurrenceId(id)).toEqual({ assetId: 'lift_7', period: '2026-03' });
  });

  it.each(['plan_abc', 'rec_1_2026-03', ''])('%s is not virtual', (id) => {
    expect(parsePlanOccurrenceId(id)).toBeNull();
  });

  it('shows an occurrence as a planned record with the kind’s work type', () => {
    const record = occurrenceRecord({
      assetId: '5',
      period: '2026-02',
      date: '2026-02-10',
      produces: 'maintenance',
      planSlug: 'to-12',
      liftName: 'Подъезд 1',
      reason: 'Годовое ТО',
    });
    expect(record).toMatchObject({
      id: 'plan_5_2026-02',
      status: 'planned',
      workType: 'Maintenance-12',
      description: 'Годовое ТО',
      createdAt: '2026-02-10T00:00:00Z',
      performerId: null,
    });
  });
});

describe('visitRow', () => {
  const work = (fields: Partial<VisitWork>): VisitWork => ({
    assetId: 'l1',
    produces: 'maintenance',
    planName: 'ТО-1',
    period: '2026-03',
    done: false,
    ...fields,
  });

  it.each([
    [[work({}), work({ produces: 'inspection', planName: 'Осмотр' })], 'ТО-1 и осмотр'],
    [[work({ produces: 'inspection', planName: 'Осмотр' })], 'Осмотр'],
    [[work({}), work({ planName: 'ТО-3' }), work({})], 'ТО-1, ТО-3'],
    [[], ''],
  ])('works label %#', (works, label) => {
    expect(worksLabel(works)).toBe(label);
  });

  it('groups works by lift in first-seen order and derives the state', () => {
    const visit: Visit = {
      date: '2026-03-05',
      objectId: 'o1',
      mechanicId: '',
      objectTitle: 'Из плана',
      works: [
        work({ assetId: 'l2', done: true }),
        work({ assetId: 'l1' }),
        work({ assetId: 'l2', produces: 'inspection', planName: 'Осмотр', done: true, shifted: true }),
      ],
    };
    const lifts = new Map([
      ['l1', { location: 'Подъезд 1', modelName: null, factoryNumber: ' 0012 ', registrationNumber: null }],
      ['l2', { location: null, modelName: null, factoryNumber: null, registrationNumber: null }],
    ]);
    const row = visitRow(visit, new Map(), lifts);
    expect(row.key).toBe('2026-03-05|o1|');
    expect(row.title).toBe('Из плана');
    expect(row.lifts.map((l) => [l.assetId, l.label, l.done])).toEqual([
      ['l2', 'Лифт', true],
      ['l1', 'Подъезд 1 · №0012', false],
    ]);
    expect(row).toMatchObject({ doneLifts: 1, state: 'part', shifted: true, hasInspection: true });
    expect(row.chips).toEqual([{ name: 'ТО-1', count: 2 }]);
  });
});

describe('performersOf', () => {
  const users = [
    { id: 3, name: 'Орлов Дмитрий', availableRoles: ['mechanic'] },
    { id: 2, name: 'Петров Сергей', availableRoles: ['fitter'] },
    { id: 1, name: 'Ковалева Марина', availableRoles: ['dispatcher'] },
    { id: 4, name: 'Андреев Иван', availableRoles: ['mechanic', 'dispatcher'] },
  ];

  it('offers the company’s performer roles, sorted by name, ids as strings', () => {
    const known = (roles: readonly string[]) => roles.some((r) => ['mechanic', 'fitter'].includes(r));
    expect(performersOf(users, known)).toEqual([
      { id: '4', name: 'Андреев Иван' },
      { id: '3', name: 'Орлов Дмитрий' },
      { id: '2', name: 'Петров Сергей' },
    ]);
  });
});
