import { describe, expect, it } from 'vitest';
import { dateLabel, momentLabel, recordDateLabel } from './dateLabels';

const now = new Date(2025, 2, 10, 12, 0);

describe('date labels', () => {
  it.each([
    ['2025-03-05', '5 марта'],
    ['2024-12-31', '31 декабря 2024'],
    ['2026-01-01', '1 января 2026'],
    [null, '—'],
    ['', '—'],
    ['not a date', '—'],
  ])('dateLabel(%s) → %s', (value, label) => {
    expect(dateLabel(value, now)).toBe(label);
  });

  it('shows a moment of today as its time, others with the date', () => {
    expect(momentLabel(new Date(2025, 2, 10, 8, 7), now)).toBe('08:07');
    expect(momentLabel(new Date(2025, 2, 9, 23, 59), now)).toBe('9 марта, 23:59');
    expect(momentLabel(undefined, now)).toBe('—');
  });

  it('writes record dates as day.month.year', () => {
    expect(recordDateLabel('2025-03-05')).toBe('05.03.2025');
    expect(recordDateLabel('2025-13-45')).toBe('—');
  });
});
