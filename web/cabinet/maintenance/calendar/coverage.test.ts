import { describe, expect, it } from 'vitest';
import { dayStart } from '../../../core/dates';
import {
  bandShown,
  carriedInto,
  carriedLabel,
  gapText,
  hourlyCoverage,
  monthLine,
  shiftsByDay,
} from './coverage';
import type { ShiftRecord } from './shiftRecords';
import { monthGrid } from './calendarDates';

let next = 0;
/** A shift from `day` at `from` (hours, local) lasting `hours`. */
function shift(day: string, from: number, hours: number, extra: Partial<ShiftRecord> = {}): ShiftRecord {
  const start = dayStart(day, from);
  return {
    id: `s${(next += 1)}`,
    userId: 1,
    type: 'work',
    startTime: start.toISOString(),
    endTime: new Date(start.getTime() + hours * 3_600_000).toISOString(),
    ...extra,
  };
}

describe('coverage of a day', () => {
  it.each([
    [
      'day and night shifts every day',
      'сутки закрыты',
      [shift('2026-03-04', 20, 12), shift('2026-03-05', 8, 12), shift('2026-03-05', 20, 12)],
    ],
    ['one 09–18 shift', 'никого до 09:00', [shift('2026-03-05', 9, 9)]],
    [
      'a night carried from the day before, then 08–16',
      'никого после 16:00',
      [shift('2026-03-04', 20, 12), shift('2026-03-05', 8, 8)],
    ],
    [
      '08–12 and 14–24',
      'окно с 12:00 до 14:00',
      [shift('2026-03-04', 20, 12), shift('2026-03-05', 8, 4), shift('2026-03-05', 14, 10)],
    ],
    // Only the first run of empty hours is told.
    ['gaps at both ends', 'никого до 06:00', [shift('2026-03-05', 6, 4), shift('2026-03-05', 12, 2)]],
    ['a shift ending at 08:00 leaves 08:00 open', 'никого после 08:00', [shift('2026-03-04', 8, 24)]],
  ])('%s: %s', (_, text, shifts) => {
    expect(gapText(hourlyCoverage('2026-03-05', shiftsByDay(shifts)))).toBe(text);
  });

  it('counts a night begun the day before in the early hours and shows it as carried over', () => {
    const night = shift('2026-03-05', 20, 12, { employeeName: 'Марина Ковалева' });
    const byDay = shiftsByDay([night, shift('2026-03-05', 8, 12)]);
    const coverage = hourlyCoverage('2026-03-06', byDay);
    expect(coverage.slice(0, 8)).toEqual(Array(8).fill(1));
    expect(coverage.slice(8)).toEqual(Array(16).fill(0));
    expect(carriedInto('2026-03-06', byDay)).toEqual([night]);
    expect(carriedLabel(night)).toBe('с 5 марта');
    // A day shift of the day before ends before midnight and is not carried over.
    expect(carriedInto('2026-03-05', shiftsByDay([shift('2026-03-04', 8, 12)]))).toEqual([]);
  });

  it('hides the band only when every hour has the same shifts', () => {
    expect(bandShown(Array(24).fill(2))).toBe(false);
    expect(bandShown(Array(24).fill(0))).toBe(true);
    expect(bandShown([...Array(23).fill(1), 2])).toBe(true);
  });
});

describe('the month line', () => {
  it('sums the shifts begun in the month, their hours and the days with a gap', () => {
    const month = '2026-02';
    const { days } = monthGrid(month);
    // Every day of February covered round the clock, but for a 09–18 shift on the 10th and nothing on
    // the 20th; a shift on 31 January and one on 1 March lie in the grid but not in the month.
    const shifts: ShiftRecord[] = [shift('2026-01-31', 20, 12), shift('2026-03-01', 8, 12)];
    for (let d = 1; d <= 28; d += 1) {
      const day = `2026-02-${String(d).padStart(2, '0')}`;
      if (d === 10) shifts.push(shift(day, 9, 9));
      else if (d !== 20) shifts.push(shift(day, 8, 12), shift(day, 20, 12));
    }
    // 26 days × 2 shifts + 1; 26 × 24 h + 9 h. Gaps: the 10th and the 20th, and the mornings of the
    // 11th and the 21st, which no night of the day before reaches.
    expect(monthLine(month, shiftsByDay(shifts), days)).toBe('Февраль · 53 смены · 633 ч · 4 дня с окном');
  });
});
