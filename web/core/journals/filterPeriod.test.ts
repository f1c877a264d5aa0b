import { describe, expect, it } from 'vitest';
import {
  formatFilterPeriod,
  parseFilterPeriod,
  periodBounds,
  periodChips,
  periodMonths,
  periodOptions,
} from './filterPeriod';

const march = new Date(2026, 2, 3);
const august = new Date(2026, 7, 10);

describe('filterPeriod', () => {
  it.each([
    [null, { year: 2026, month: null }],
    ['', { year: 2026, month: null }],
    ['2024', { year: 2024, month: null }],
    ['2026-0', { year: 2026, month: 0 }],
    ['2025-11', { year: 2025, month: 11 }],
    ['2026-12', { year: 2026, month: null }],
    ['2027', { year: 2027, month: null }],
    ['2028', { year: 2026, month: null }],
    ['1999', { year: 2026, month: null }],
    ['2026-x', { year: 2026, month: null }],
    ['abc', { year: 2026, month: null }],
  ])('parses %j', (value, period) => {
    expect(parseFilterPeriod(value, march)).toEqual(period);
  });

  it.each([
    [{ year: 2026, month: null }, null, '2026-01-01', '2026-12-31'],
    [{ year: 2025, month: null }, '2025', '2025-01-01', '2025-12-31'],
    [{ year: 2024, month: 1 }, '2024-1', '2024-02-01', '2024-02-29'],
    [{ year: 2026, month: 0 }, '2026-0', '2026-01-01', '2026-01-31'],
  ])('writes %j back and bounds it', (period, value, from, to) => {
    expect(formatFilterPeriod(period, march)).toBe(value);
    expect(periodBounds(period)).toEqual({ from, to });
    if (value) expect(parseFilterPeriod(value, march)).toEqual(period);
  });

  it('covers the current year only up to this month', () => {
    expect(periodMonths({ year: 2026, month: null }, march)).toEqual(['2026-01', '2026-02', '2026-03']);
    expect(periodMonths({ year: 2025, month: null }, march)).toHaveLength(12);
    expect(periodMonths({ year: 2027, month: null }, march)).toEqual([]);
    expect(periodMonths({ year: 2025, month: 4 }, march)).toEqual(['2025-05']);
  });

  it('offers ten years, the next one from July, and the selected year’s months newest first', () => {
    const inMarch = periodOptions({ year: 2026, month: null }, march);
    expect(inMarch.map((o) => o.label)).toEqual([
      '2026, весь год',
      'Март 2026',
      'Февраль 2026',
      'Январь 2026',
      '2025',
      '2024',
      '2023',
      '2022',
      '2021',
      '2020',
      '2019',
      '2018',
      '2017',
    ]);
    expect(inMarch[1].value).toBe('2026-2');

    const inAugust = periodOptions({ year: 2024, month: 3 }, august);
    expect(inAugust[0]).toEqual({ value: '2027', label: '2027' });
    const year = inAugust.findIndex((o) => o.value === '2024');
    expect(inAugust[year].label).toBe('2024, весь год');
    expect(inAugust[year + 1]).toEqual({ value: '2024-11', label: 'Декабрь 2024' });
    expect(inAugust[year + 12]).toEqual({ value: '2024-0', label: 'Январь 2024' });
    expect(inAugust.at(-1)?.value).toBe('2017');
  });

  it('never offers years before 2000', () => {
    const options = periodOptions({ year: 2003, month: null }, new Date(2003, 0, 5));
    expect(options.at(-1)?.value).toBe('2000');
  });

  it('shows the period as a chip unless it is the whole current year', () => {
    expect(periodChips({ year: 2026, month: null }, null, march)).toEqual([]);
    expect(periodChips({ year: 2026, month: 1 }, 'Ленина, 5', march)).toEqual(['Февраль 2026', 'Ленина, 5']);
    expect(periodChips({ year: 2024, month: null }, null, march)).toEqual(['2024']);
  });
});
