import { describe, expect, it } from 'vitest';
import { addDays, dayStart } from '../../../core/dates';
import { formProblem, lengthText, shiftEntries, type EditorForm } from './editorModel';
import { hashedColor, shiftColorOf, type ShiftRecord } from './shiftRecords';

const form: EditorForm = {
  userId: '7',
  dates: ['2026-03-05'],
  start: '08:00',
  end: '20:00',
  type: 'work',
  colorIndex: 3,
};

describe('the editor', () => {
  it.each([
    ['08:00', '20:00', '12 ч'],
    ['20:00', '08:00', '12 ч · закончится на следующий день'],
    ['08:00', '08:00', '24 ч · закончится на следующий день'],
    ['09:05', '18:00', '8,9 ч'],
  ])('%s–%s lasts %s', (start, end, text) => {
    expect(lengthText(start, end)).toBe(text);
  });

  it('refuses an empty form in the order a person fixes it', () => {
    expect(formProblem({ ...form, userId: null, dates: [] })).toBe('Выберите сотрудника');
    expect(formProblem({ ...form, dates: [] })).toBe('Выберите хотя бы одну дату');
    expect(formProblem({ ...form, start: '' })).toBe('Проверьте время');
    expect(formProblem(form)).toBeNull();
  });

  it('makes one entry per date, a night ending the next morning, with the employee and their roles', () => {
    const entries = shiftEntries(
      { ...form, dates: ['2026-03-05', '2026-03-31'], start: '20:00', end: '08:00' },
      { id: '7', name: 'Марина Ковалева', roles: ['dispatcher', 'mechanic'] },
    );
    expect(entries.map((e) => e.date)).toEqual(['2026-03-05', '2026-03-31']);
    expect(entries[1].fields).toEqual({
      userId: '7',
      employeeName: 'Марина Ковалева',
      role: 'dispatcher,mechanic',
      type: 'work',
      colorIndex: 3,
      startTime: dayStart('2026-03-31', 20).toISOString(),
      endTime: dayStart(addDays('2026-03-31', 1), 8).toISOString(),
    });
    expect(shiftEntries(form, { id: '7', name: 'Без ролей', roles: [] })[0].fields.role).toBe('mechanic');
  });
});

describe('an employee colour', () => {
  const shift = (id: string, userId: number, colorIndex: number): ShiftRecord => ({
    id,
    userId,
    colorIndex,
    type: 'work',
    startTime: '2026-03-05T05:00:00.000Z',
    endTime: '2026-03-05T17:00:00.000Z',
  });

  it('is that of their loaded shifts, other than the one edited, else a hash of the id', () => {
    const shifts = [shift('a', 7, 4), shift('b', 8, 9)];
    expect(shiftColorOf('7', shifts)).toBe(4);
    expect(shiftColorOf('7', shifts, 'a')).toBe(hashedColor('7'));
    // h = 31 × h + code over "12": 49, then 31 × 49 + 50 = 1569; 1569 mod 12 = 9.
    expect(hashedColor('12')).toBe(9);
    // Large ids wrap as unsigned 32-bit numbers and still land on a slot.
    expect(hashedColor('98765432109876543210')).toBeGreaterThanOrEqual(0);
  });
});
