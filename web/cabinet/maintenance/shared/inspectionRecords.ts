// The inspection record as the client reads it, the result rule and the inspection error texts.
import { NetError } from '../../../core/api';

export type InspectionStatus = 'planned' | 'done' | 'void';

export interface InspectionRecord {
  id: string;
  shortId?: string | null;
  liftId: string;
  liftName?: string | null;
  registrationNumber?: string | null;
  objectId?: string | null;
  objectAddress?: string | null;
  plannedDate: string;
  period?: string | null;
  status: InspectionStatus;
  result?: string | null;
  hasDefects?: boolean;
  photos?: string[];
  inspectedAt?: string | null;
  inspectorId?: string | number | null;
  inspectorName?: string | null;
  signedAt?: string | null;
  signedByName?: string | null;
  voidedAt?: string | null;
  voidedByName?: string | null;
  voidReason?: string | null;
  exportedAt?: string | null;
  remedyNote?: string | null;
  maintenanceId?: string | null;
  transcribedAt?: string | null;
  paperNumber?: string | null;
  createdAt?: string;
  updatedAt?: string;
}

export const noRemarks = 'Замечаний нет';
export const defectsTextRequired = 'Опишите выявленные неисправности.';
export const voidReasons = [
  'Дубль записи',
  'Ошибка в дате',
  'Лифт выведен из эксплуатации',
  'Другая причина',
];

/** The result to send, or the refusal: defects need a description of their own. */
export function inspectionResult(
  text: string,
  hasDefects: boolean,
): { ok: true; result: string } | { ok: false; error: string } {
  const trimmed = text.trim();
  if (hasDefects && (!trimmed || trimmed.toLocaleLowerCase('ru') === noRemarks.toLocaleLowerCase('ru')))
    return { ok: false, error: defectsTextRequired };
  return { ok: true, result: trimmed || noRemarks };
}

/** The record's plan month: its `period`, else the month of its planned date. */
export function inspectionPeriod(record: Pick<InspectionRecord, 'period' | 'plannedDate'>): string {
  return record.period || record.plannedDate.slice(0, 7);
}

/** Whether the month "YYYY-MM" has ended by `today`. */
export function isPastPeriod(period: string, today: Date = new Date()): boolean {
  const [year, month] = period.split('-').map(Number);
  return 12 * year + (month - 1) < 12 * today.getFullYear() + today.getMonth();
}

function bodyField(data: unknown, name: string): string {
  if (typeof data !== 'object' || data === null) return '';
  const value = (data as Record<string, unknown>)[name];
  return typeof value === 'string' ? value : '';
}

/** The Russian text of a failed inspection write. */
export function inspectionErrorText(failure: unknown): string {
  const data = failure instanceof NetError ? failure.data : undefined;
  const message = failure instanceof Error ? failure.message : typeof failure === 'string' ? failure : '';
  const status = failure instanceof NetError ? String(failure.status) : '';
  const reason = `${bodyField(data, 'error')} ${bodyField(data, 'code')} ${message} ${status}`.toLowerCase();
  if (reason.includes('already closed') || reason.includes('already_closed'))
    return 'Запись уже закрыта — заполненную строку не переписывают';
  if (reason.includes('records per request')) return 'Слишком много записей за один раз';
  if (reason.includes('voided')) return 'Запись аннулирована';
  if (reason.includes('forbidden') || reason.includes('403')) return 'Нет доступа к этому действию';
  return message || 'Не удалось изменить запись осмотра. Повторите';
}

/** Whether a failed send may have reached the server: no answer, or the server failed midway. */
export function outcomeUnknown(failure: unknown): boolean {
  if (!(failure instanceof NetError)) return true;
  return failure.status === 0 || failure.status === 408 || failure.status >= 500;
}
