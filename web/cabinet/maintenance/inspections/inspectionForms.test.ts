import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../../core/api';
import { inspectionsApi, photoKey } from '../shared/inspectionsApi';
import { completeInOrder, completeTitle, type CompleteTarget } from './InspectionCompleteDialog';
import { safeReturnTo } from './InspectionViewPage';

const outcome = {
  result: 'Замечаний нет',
  hasDefects: false,
  photos: [],
  inspectedAt: '2026-03-10T09:00:00Z',
};

describe('inspectionCompleteDialog', () => {
  afterEach(() => vi.restoreAllMocks());

  it('a failed batch resumes with the targets it did not close', async () => {
    const targets: CompleteTarget[] = [
      { kind: 'record', key: 'a', id: 'a' },
      { kind: 'occurrence', key: 'plan_L2_2026-02', assetId: 'L2', period: '2026-02' },
      { kind: 'record', key: 'c', id: 'c' },
    ];
    const records = vi.spyOn(inspectionsApi, 'completeRecords').mockResolvedValue(undefined);
    const occurrences = vi
      .spyOn(inspectionsApi, 'completeOccurrence')
      .mockRejectedValueOnce(new ApiError(500, 'Сбой'))
      .mockResolvedValue(undefined);
    const closed = new Set<string>();

    await expect(completeInOrder(targets, closed, outcome, () => {})).rejects.toThrow('Сбой');
    expect([...closed]).toEqual(['a']);
    expect(records).toHaveBeenCalledTimes(1);

    await completeInOrder(targets, closed, outcome, () => {});
    expect([...closed]).toEqual(['a', 'plan_L2_2026-02', 'c']);
    expect(records.mock.calls.map((call) => call[0])).toEqual([['a'], ['c']]);
    expect(occurrences).toHaveBeenLastCalledWith('L2', '2026-02', outcome);
  });

  it.each([
    [1, 'Осмотр проведен'],
    [2, 'Осмотр: 2 лифта'],
    [5, 'Осмотр: 5 лифтов'],
    [11, 'Осмотр: 11 лифтов'],
    [21, 'Осмотр: 21 лифт'],
    [23, 'Осмотр: 23 лифта'],
  ])('titles %i targets "%s"', (n, title) => {
    expect(completeTitle(n)).toBe(title);
  });
});

describe('uploaded photo references', () => {
  it.each([
    [{ fileKey: 'k1', url: '/api/v1/files/other' }, 'k1'],
    [{ key: 'k2', url: '/api/v1/files/other' }, 'k2'],
    [{ url: '/api/v1/files/k3' }, 'k3'],
    [{ url: 'https://cdn.example/x.png' }, null],
    [{}, null],
  ])('%j gives key %j', (answer, key) => {
    expect(photoKey(answer)).toBe(key);
  });
});

describe('inspectionView return address', () => {
  it.each([
    ['/cabinet/objects/lift/?id=1', '/cabinet/objects/lift/?id=1'],
    ['https://example.com/cabinet/', '/cabinet/work/inspections/'],
    ['//evil.test/cabinet/', '/cabinet/work/inspections/'],
    [null, '/cabinet/work/inspections/'],
  ])('%j → %s', (value, target) => {
    expect(safeReturnTo(value)).toBe(target);
  });
});
