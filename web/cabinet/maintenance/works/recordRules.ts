// How a maintenance record reads: its time track, who may report on it, its history, the previous
// work of its kind and the materials written off for it.
import { isPlanOccurrenceId, type MaintenanceRecord } from '../shared/planRecords';
import { workTypeLabel } from '../shared/maintenanceKinds';
import type { WarehouseItem, WarehouseTransaction } from '../shared/maintenanceRecordsApi';

export type TrackTone = 'completed' | 'overdue' | 'soon' | 'planned';

const cadences: Record<string, number> = { 'ТО-1': 1, 'ТО-3': 3, 'ТО-6': 6, 'ТО-12': 12 };

/** Months between two works of the record's kind; null for kinds outside the yearly cycle. */
export function cadenceOf(workType: string | null | undefined): number | null {
  return cadences[workTypeLabel(workType)] ?? null;
}

const utcDay = (day: string) => Date.UTC(+day.slice(0, 4), +day.slice(5, 7) - 1, +day.slice(8, 10));

function monthsBefore(day: string, months: number): number {
  const date = new Date(utcDay(day));
  const target = new Date(Date.UTC(date.getUTCFullYear(), date.getUTCMonth() - months, 1));
  const last = new Date(Date.UTC(target.getUTCFullYear(), target.getUTCMonth() + 1, 0)).getUTCDate();
  target.setUTCDate(Math.min(date.getUTCDate(), last));
  return target.getTime();
}

/** The share of the span since the previous work of the kind that has passed, and the track's tone. */
export function timeTrack(
  record: Pick<MaintenanceRecord, 'workType' | 'date' | 'status' | 'period'>,
  now: Date,
): { progress: number | null; tone: TrackTone } {
  const cadence = cadenceOf(record.workType);
  let progress: number | null = null;
  if (cadence !== null) {
    const end = utcDay(record.date);
    const start = monthsBefore(record.date, cadence);
    const today = Date.UTC(now.getFullYear(), now.getMonth(), now.getDate());
    progress = Math.min(1, Math.max(0, (today - start) / (end - start)));
  }
  const currentMonth = `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}`;
  const today = Date.UTC(now.getFullYear(), now.getMonth(), now.getDate());
  const planMonth = record.period || record.date.slice(0, 7);
  const tone: TrackTone =
    record.status === 'completed'
      ? 'completed'
      : planMonth < currentMonth
        ? 'overdue'
        : (utcDay(record.date) - today) / 864e5 <= 7
          ? 'soon'
          : 'planned';
  return { progress, tone };
}

export interface ReportRights {
  me: string;
  can(right: string): boolean;
}

/** Who may write the report and complete the record; the server checks the same. */
export function mayReport(
  record: Pick<MaintenanceRecord, 'id' | 'status' | 'performerId' | 'voidedAt'>,
  { me, can }: ReportRights,
): boolean {
  if (record.status === 'voided' || record.voidedAt) return false;
  if (can('maintenance.update.any')) return true;
  const completed = record.status === 'completed';
  if (can('maintenance.complete.any') && !completed) return true;
  if (can('maintenance.update') && isPlanOccurrenceId(record.id)) return true;
  const performer =
    record.performerId === null || record.performerId === undefined ? '' : String(record.performerId);
  if (me !== '' && performer === me) return true;
  return performer === '' && !completed && can('maintenance.update');
}

/** "№ 12" (paper number for records carried over from paper), "Архивная запись", or null. */
export function recordNumber(
  record: Pick<MaintenanceRecord, 'transcribedAt' | 'paperNumber' | 'shortId'>,
): string | null {
  if (record.transcribedAt) {
    if (record.paperNumber) return `№ ${record.paperNumber}`;
    return record.shortId ? `№ ${record.shortId}` : 'Архивная запись';
  }
  return record.shortId ? `№ ${record.shortId}` : null;
}

export interface HistoryEntry {
  label: string;
  who: string;
  at: string;
}

/** The record's events, newest first. */
export function recordHistory(record: MaintenanceRecord): HistoryEntry[] {
  const performer = record.performerName?.trim() || 'Не назначен';
  const entries: HistoryEntry[] = [
    { label: 'Создано', who: record.creatorName?.trim() || creatorFallback(record), at: record.createdAt },
    { label: 'Запланировано', who: performer, at: record.date },
  ];
  if (record.status === 'completed')
    entries.push({ label: 'Выполнено', who: performer, at: record.signedAt || record.date });
  if (record.voidedAt)
    entries.push({
      label: 'Запись аннулирована',
      who: record.voidedByName?.trim() || '—',
      at: record.voidedAt,
    });
  return entries.sort((a, b) => (a.at < b.at ? 1 : a.at > b.at ? -1 : 0));
}

/** "По регламенту" for virtual, planned and carried-over records without a creator. */
export function creatorFallback(record: Pick<MaintenanceRecord, 'id' | 'status' | 'transcribedAt'>): string {
  return isPlanOccurrenceId(record.id) || record.status === 'planned' || record.transcribedAt
    ? 'По регламенту'
    : 'Не назначен';
}

/** The latest completed work of the same lift and kind before this one. */
export function previousRecord(
  record: MaintenanceRecord,
  liftRecords: readonly MaintenanceRecord[],
): MaintenanceRecord | null {
  let best: MaintenanceRecord | null = null;
  for (const other of liftRecords) {
    if (other.id === record.id || other.status !== 'completed' || other.voidedAt) continue;
    if (String(other.liftId) !== String(record.liftId) || other.workType !== record.workType) continue;
    if (other.date >= record.date) continue;
    if (!best || other.date > best.date) best = other;
  }
  return best;
}

/** "Масло 2 л" per item: the record's write-offs summed; items missing from the list read "Позиция". */
export function materialsOf(
  transactions: readonly WarehouseTransaction[],
  items: readonly WarehouseItem[],
): string[] {
  const sums = new Map<string, number>();
  for (const tx of transactions) {
    if (!/write.?off/i.test(tx.type)) continue;
    const id = String(tx.itemId);
    sums.set(id, (sums.get(id) ?? 0) + Math.abs(Number(tx.quantity) || 0));
  }
  return [...sums].map(([id, quantity]) => {
    const item = items.find((i) => String(i.id) === id);
    return [item?.name || 'Позиция', String(quantity).replace('.', ','), item?.unit ?? '']
      .filter(Boolean)
      .join(' ');
  });
}
