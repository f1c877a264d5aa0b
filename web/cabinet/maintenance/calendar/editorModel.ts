// The shift editor's rules: times, lengths, checks and the entries it sends.
import { addDays, dayStart } from '../../../core/dates';
import { decimalHours, type EditorType } from './shiftRecords';
import type { ShiftFields } from './shiftsApi';

export interface TimePreset {
  label: string;
  start: string;
  end: string;
}

export const timePresets: readonly TimePreset[] = [
  { label: 'День 08–20', start: '08:00', end: '20:00' },
  { label: 'Ночь 20–08', start: '20:00', end: '08:00' },
  { label: 'Сутки', start: '08:00', end: '08:00' },
  { label: '09–18', start: '09:00', end: '18:00' },
];

/** "HH:MM" every 5 minutes of a day. */
export const clockSteps: readonly string[] = Array.from({ length: 288 }, (_, i) => {
  const minutes = i * 5;
  return `${String(Math.floor(minutes / 60)).padStart(2, '0')}:${String(minutes % 60).padStart(2, '0')}`;
});

/** Minutes after midnight; NaN for anything but "HH:MM". */
const minutesOf = (time: string) =>
  /^([01]\d|2[0-3]):[0-5]\d$/.test(time) ? Number(time.slice(0, 2)) * 60 + Number(time.slice(3, 5)) : NaN;

/** An end not after the start falls on the next day. */
export const endsNextDay = (start: string, end: string) => minutesOf(end) <= minutesOf(start);

/** The length in minutes: a start equal to the end is a whole day. */
export function lengthMinutes(start: string, end: string): number {
  const length = minutesOf(end) - minutesOf(start);
  return endsNextDay(start, end) ? length + 1440 : length;
}

/** "12 ч" or "11,5 ч · закончится на следующий день". */
export function lengthText(start: string, end: string): string {
  const text = `${decimalHours(lengthMinutes(start, end) / 60)} ч`;
  return endsNextDay(start, end) ? `${text} · закончится на следующий день` : text;
}

/** The shift's moments on a date: from that date's start time to the end, the next day when it wraps. */
export function shiftTimes(date: string, start: string, end: string): { startTime: string; endTime: string } {
  const endDay = endsNextDay(start, end) ? addDays(date, 1) : date;
  return {
    startTime: dayStart(date, Number(start.slice(0, 2)), Number(start.slice(3, 5))).toISOString(),
    endTime: dayStart(endDay, Number(end.slice(0, 2)), Number(end.slice(3, 5))).toISOString(),
  };
}

export interface EditorForm {
  userId: string | null;
  dates: readonly string[];
  start: string;
  end: string;
  type: EditorType;
  colorIndex: number;
}

/** What stops a save, in the order a person fixes it; null when it may be sent. */
export function formProblem(form: EditorForm): string | null {
  if (!form.userId) return 'Выберите сотрудника';
  if (form.dates.length === 0) return 'Выберите хотя бы одну дату';
  if (!(lengthMinutes(form.start, form.end) > 0)) return 'Проверьте время';
  return null;
}

export interface Employee {
  id: string;
  name: string;
  roles: readonly string[];
}

/** The fields of the shift on each chosen date. */
export function shiftEntries(form: EditorForm, employee: Employee): { date: string; fields: ShiftFields }[] {
  return form.dates.map((date) => ({
    date,
    fields: {
      userId: employee.id,
      employeeName: employee.name,
      role: employee.roles.length > 0 ? employee.roles.join(',') : 'mechanic',
      type: form.type,
      colorIndex: form.colorIndex,
      ...shiftTimes(date, form.start, form.end),
    },
  }));
}

/** "7 смен · 84 ч" of the new shifts. */
export function totalHours(count: number, start: string, end: string): string {
  return decimalHours((count * lengthMinutes(start, end)) / 60);
}
