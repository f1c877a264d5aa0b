// Shifts as the Service API keeps them, their types, the employees' colours and lengths.
import type { PluralForms } from '../../../core/ui/plural';

export interface ShiftRecord {
  id: string;
  userId: string | number;
  employeeName?: string | null;
  /** The employee's roles joined by ",". */
  role?: string | null;
  type: string;
  startTime: string;
  endTime: string;
  colorIndex?: number | null;
}

export type EditorType = 'work' | 'duty' | 'vacation' | 'sick' | 'dayoff';

const typeLabels: Readonly<Record<string, string>> = {
  work: 'Смена',
  duty: 'Дежурство',
  Duty: 'Дежурство',
  vacation: 'Отпуск',
  sick: 'Больничный',
  dayoff: 'Выходной',
  other: 'Другое',
};

export function typeLabel(type: string): string {
  return Object.prototype.hasOwnProperty.call(typeLabels, type) ? typeLabels[type] : typeLabels.other;
}

export const editorTypes: readonly EditorType[] = ['work', 'duty', 'vacation', 'sick', 'dayoff'];

/** The editor offers five types; a shift of another type is edited as one of them. */
export function editorTypeOf(type: string): EditorType {
  if ((editorTypes as readonly string[]).includes(type)) return type as EditorType;
  return type === 'Duty' ? 'duty' : 'work';
}

/** The twelve colours an employee can have, as values of the design tokens. */
export const shiftColors: readonly string[] = [
  'var(--color-text-muted)',
  'var(--color-danger)',
  'var(--color-warning)',
  'var(--color-success)',
  'var(--color-series-2)',
  'var(--color-series-1)',
  'var(--color-series-4)',
  'var(--color-accent)',
  'var(--color-series-3)',
  'color-mix(in srgb, var(--color-success) 70%, var(--color-series-1))',
  'color-mix(in srgb, var(--color-warning) 70%, var(--color-text-muted))',
  'color-mix(in srgb, var(--color-series-1) 70%, var(--color-surface))',
];

export const colorCount = shiftColors.length;

export const colorOf = (index: number | null | undefined) =>
  shiftColors[typeof index === 'number' && index >= 0 && index < colorCount ? index : 0];

/** The slot of a user that has no shift yet: a stable hash of the id. */
export function hashedColor(userId: string): number {
  let h = 0;
  for (let i = 0; i < userId.length; i += 1) h = (Math.imul(31, h) + userId.charCodeAt(i)) >>> 0;
  return h % colorCount;
}

/** The employee's colour: that of any of their loaded shifts (but the one being edited), else the hash. */
export function shiftColorOf(
  userId: string,
  shifts: readonly ShiftRecord[],
  exceptId?: string | null,
): number {
  const known = ownColor(userId, shifts, exceptId);
  return known ?? hashedColor(userId);
}

/** The colour the employee already has in the loaded shifts; null when they have none. */
export function ownColor(
  userId: string,
  shifts: readonly ShiftRecord[],
  exceptId?: string | null,
): number | null {
  const shift = shifts.find(
    (s) => String(s.userId) === userId && s.id !== exceptId && typeof s.colorIndex === 'number',
  );
  return shift ? (shift.colorIndex as number) : null;
}

export const shiftWords: PluralForms = ['смена', 'смены', 'смен'];
export const dayWords: PluralForms = ['день', 'дня', 'дней'];

export const lengthMs = (shift: Pick<ShiftRecord, 'startTime' | 'endTime'>) =>
  Math.max(0, Date.parse(shift.endTime) - Date.parse(shift.startTime));

/** Whole hours, as lists show them. */
export const wholeHours = (ms: number) => String(Math.round(ms / 3_600_000));

/** Hours to one decimal with a decimal comma, ",0" left out: "7,5", "12". */
export function decimalHours(hours: number): string {
  const tenths = Math.round(hours * 10);
  return tenths % 10 === 0 ? String(tenths / 10) : (tenths / 10).toFixed(1).replace('.', ',');
}

/** The employee's name, or the fallback for a shift without one. */
export const nameOf = (shift: Pick<ShiftRecord, 'employeeName'>, fallback = 'Смена') =>
  shift.employeeName?.trim() || fallback;

export const roleSlugs = (role: string | null | undefined) =>
  (role ?? '')
    .split(',')
    .map((r) => r.trim())
    .filter(Boolean);
