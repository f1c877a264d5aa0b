import { describe, expect, it } from 'vitest';
import {
  addDays,
  addMonths,
  compactWeekdayDay,
  daysBetween,
  fullDate,
  lastDayOf,
  monthName,
  monthTitle,
  sameDayIn,
  weekdayOf,
} from '.';

describe('calendar days', () => {
  it.each([
    ['2025-12', 1, '2026-01'],
    ['2026-01', -1, '2025-12'],
    ['2026-03', -15, '2024-12'],
    ['2026-03', 24, '2028-03'],
  ])('addMonths(%s, %i) = %s', (month, n, expected) => {
    expect(addMonths(month, n)).toBe(expected);
  });

  it('counts days across month, year and clock-change boundaries', () => {
    expect(addDays('2026-03-28', 3)).toBe('2026-03-31');
    expect(addDays('2025-12-31', 1)).toBe('2026-01-01');
    expect(addDays('2026-10-25', 1)).toBe('2026-10-26');
    expect(daysBetween('2026-03-01', '2026-02-27')).toBe(-2);
    expect(daysBetween('2024-02-28', '2024-03-01')).toBe(2);
  });

  it('knows month lengths and caps a day number to them', () => {
    expect(lastDayOf('2024-02')).toBe('2024-02-29');
    expect(lastDayOf('2026-02')).toBe('2026-02-28');
    expect(sameDayIn('2026-02', '2026-01-31')).toBe('2026-02-28');
    expect(sameDayIn('2026-04', '2026-03-15')).toBe('2026-04-15');
  });

  it('numbers weekdays from Monday, Sunday last', () => {
    expect(weekdayOf('2026-03-02')).toBe(1);
    expect(weekdayOf('2026-03-08')).toBe(7);
  });
});

describe('Russian day labels', () => {
  it.each([
    [fullDate('2026-03-02'), 'понедельник, 2 марта 2026'],
    [compactWeekdayDay('2026-03-08'), 'вс, 8 мар'],
    [monthTitle('2026-12'), 'Декабрь 2026'],
    [monthName('2026-05'), 'май'],
    [monthName('весь год'), 'весь год'],
  ])('%s', (actual, expected) => {
    expect(actual).toBe(expected);
  });
});
