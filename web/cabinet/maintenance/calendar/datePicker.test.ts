import { describe, expect, it } from 'vitest';
import {
  clickDay,
  nothingPicked,
  pickedSummary,
  quickRange,
  type Picked,
  type PickerMode,
} from './datePicker';

const clicks = (days: string[], mode: PickerMode, from: Picked = nothingPicked) =>
  days.reduce((picked, day) => clickDay(picked, day, mode), from);

describe('picking dates', () => {
  it('makes a period of two clicks, in either order, and adds periods together', () => {
    expect(clicks(['2026-03-07', '2026-03-05'], 'range').dates).toEqual([
      '2026-03-05',
      '2026-03-06',
      '2026-03-07',
    ]);
    const two = clicks(['2026-03-05', '2026-03-06', '2026-03-10', '2026-03-11'], 'range');
    expect(two).toEqual({ dates: ['2026-03-05', '2026-03-06', '2026-03-10', '2026-03-11'], anchor: null });
  });

  it('takes away the whole run of consecutive days a chosen day belongs to', () => {
    const picked = clicks(['2026-03-05', '2026-03-07', '2026-03-10', '2026-03-11'], 'range');
    // A click inside the first run removes all of it and leaves the other run.
    expect(clickDay(picked, '2026-03-06', 'range')).toEqual({
      dates: ['2026-03-10', '2026-03-11'],
      anchor: null,
    });
    // Across a month's end the run is still one.
    const across = clicks(['2026-03-30', '2026-04-02'], 'range');
    expect(clickDay(across, '2026-04-02', 'range').dates).toEqual([]);
  });

  it('toggles single days in the other mode', () => {
    const picked = clicks(['2026-03-05', '2026-03-06', '2026-03-07', '2026-03-06'], 'multi');
    expect(picked.dates).toEqual(['2026-03-05', '2026-03-07']);
  });

  it.each([
    ['week', [], ['2026-03-10', '2026-03-16']],
    ['week', ['2026-03-20'], ['2026-03-20', '2026-03-26']],
    // A first date in the past counts from today.
    ['week', ['2026-03-02'], ['2026-03-10', '2026-03-16']],
    ['monthEnd', ['2026-03-25', '2026-03-26'], ['2026-03-25', '2026-03-31']],
    ['tomorrow', ['2026-03-25'], ['2026-03-11', '2026-03-11']],
  ] as const)('quick range %s from %j runs %j', (range, dates, [first, last]) => {
    const result = quickRange(range, dates, '2026-03-10');
    expect([result[0], result[result.length - 1]]).toEqual([first, last]);
    expect(new Set(result).size).toBe(result.length);
  });
});

describe('the summary of the dates', () => {
  it.each([
    [['2026-03-09'], 'Пн, 9 марта'],
    [
      ['2026-03-05', '2026-03-06', '2026-03-07', '2026-03-08', '2026-03-09', '2026-03-10', '2026-03-11'],
      '5–11 марта · 7 дней',
    ],
    [['2026-03-30', '2026-03-31', '2026-04-01', '2026-04-02'], '30 марта – 2 апреля · 4 дня'],
    [['2026-03-03', '2026-03-05', '2026-03-09', '2026-03-12'], '3, 5, 9, 12 марта'],
    [['2026-03-03', '2026-03-05', '2026-03-09', '2026-03-12', '2026-03-20'], '5 дней · 3–20 марта'],
    [['2026-03-28', '2026-03-30', '2026-04-02', '2026-04-05'], '4 дня · 28 марта – 5 апреля'],
  ])('%j reads "%s"', (dates, text) => {
    expect(pickedSummary(dates)).toBe(text);
  });
});
