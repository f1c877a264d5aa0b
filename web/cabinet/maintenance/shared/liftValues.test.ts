import { describe, expect, it } from 'vitest';
import {
  liftExtraRegNumber,
  liftPrimaryNumber,
  liftSubtitle,
  liftTitle,
  objectStatusCounts,
  parseLiftKind,
  searchLifts,
  withSavedLifts,
} from './liftValues';
import type { LiftRecord } from './registry';

function lift(fields: Partial<LiftRecord>): LiftRecord {
  return {
    id: 'l1',
    objectId: 'o1',
    location: null,
    entrance: null,
    modelName: null,
    factoryNumber: null,
    registrationNumber: null,
    kind: null,
    stopsCount: 0,
    capacity: 0,
    nextServiceDate: null,
    decommissionedAt: null,
    ...fields,
  };
}

describe('lift derived values', () => {
  it.each([
    [{ location: 'Левый лифт', modelName: 'ПП-0411' }, 'Левый лифт'],
    [{ location: '  ', modelName: ' ПП-0411 ' }, 'ПП-0411'],
    [{}, 'Лифт'],
  ])('liftTitle(%o) = %s', (fields, title) => {
    expect(liftTitle(lift(fields))).toBe(title);
  });

  it.each([
    // factory, registration → primary, extra
    [' 0012345 ', 'РБ-77', '0012345', 'РБ-77'],
    ['0012345', ' 0012345 ', '0012345', null],
    [null, ' РБ-77 ', 'РБ-77', 'РБ-77'],
    ['', '  ', null, null],
    ['0099', null, '0099', null],
  ])('numbers %s / %s → primary %s, extra %s', (factoryNumber, registrationNumber, primary, extra) => {
    const l = lift({ factoryNumber, registrationNumber });
    expect(liftPrimaryNumber(l)).toBe(primary);
    expect(liftExtraRegNumber(l)).toBe(extra);
  });

  it.each([
    [{ kind: 'freight', modelName: 'OTIS Gen2', factoryNumber: '007' }, 'Грузовой · OTIS Gen2 · № 007'],
    [{ modelName: 'OTIS Gen2' }, 'OTIS Gen2'],
    [{ kind: 'passenger', registrationNumber: 'РБ-1' }, 'Пассажирский · № РБ-1'],
    [{}, ''],
  ] as const)('liftSubtitle(%o) = %s', (fields, subtitle) => {
    expect(liftSubtitle(lift(fields))).toBe(subtitle);
  });

  it.each([
    ['Пассажирский', 'passenger'],
    ['  ПАСС ', 'passenger'],
    ['п', 'passenger'],
    ['грузопассажирский', 'passenger'],
    ['passenger', 'passenger'],
    ['Грузовой', 'freight'],
    ['г', 'freight'],
    ['Cargo', 'freight'],
    ['freight', 'freight'],
    ['больничный', null],
    ['', null],
    [null, null],
  ])('parseLiftKind(%s) = %s', (text, kind) => {
    expect(parseLiftKind(text)).toBe(kind);
  });

  it('searches title, subtitle, entrance and the extra registration number', () => {
    const lifts = [
      lift({ id: 'a', location: 'Подъезд 1', entrance: '2А', factoryNumber: '0012' }),
      lift({ id: 'b', modelName: 'OTIS Gen2', factoryNumber: '55', registrationNumber: 'РБ-9' }),
    ];
    expect(searchLifts(lifts, ' 2а ').map((l) => l.id)).toEqual(['a']);
    expect(searchLifts(lifts, 'рб-9').map((l) => l.id)).toEqual(['b']);
    expect(searchLifts(lifts, 'otis').map((l) => l.id)).toEqual(['b']);
    expect(searchLifts(lifts, '').map((l) => l.id)).toEqual(['a', 'b']);
  });

  it.each([
    [
      { liftsCount: 5, liftsOnlyCount: 3, workingLiftsCount: 3 },
      { total: 3, working: 3, stopped: 0 },
    ],
    [
      { liftsCount: 4, workingLiftsCount: 1 },
      { total: 4, working: 1, stopped: 3 },
    ],
    [
      { liftsCount: 2, workingLiftsCount: 5 },
      { total: 2, working: 5, stopped: 0 },
    ],
  ])('object status counts of %o', (object, counts) => {
    expect(objectStatusCounts(object)).toEqual(counts);
  });

  it.each([
    ['new lifts are appended', ['a'], ['b', 'c'], ['a', 'b', 'c']],
    [
      'a lift a live reload already brought is replaced, not repeated',
      ['a', 'b'],
      ['b', 'c'],
      ['a', 'b', 'c'],
    ],
    ['nothing saved leaves the list', ['a', 'b'], [], ['a', 'b']],
  ])('saved lifts: %s', (_case, before, saved, after) => {
    const list = before.map((id) => lift({ id, location: 'old' }));
    const result = withSavedLifts(
      list,
      saved.map((id) => lift({ id, location: 'new' })),
    );
    expect(result.map((l) => l.id)).toEqual(after);
    for (const id of saved) expect(result.find((l) => l.id === id)?.location).toBe('new');
  });
});
