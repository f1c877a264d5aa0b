// The list's rows: due rows (planned records and occurrences without a live record) and closed rows.
import type { ScheduleOccurrence } from '../shared/planRecords';
import type { LiftRecord, ObjectRecord } from '../shared/registry';
import { inspectionPeriod, isPastPeriod, type InspectionRecord } from '../shared/inspectionRecords';

export type ListMode = 'overdue' | 'planned' | 'done' | 'moved';
export type RowState = 'void' | 'defects' | 'done' | 'overdue' | 'planned';

export interface InspectionRow {
  key: string;
  record: InspectionRecord | null;
  liftId: string;
  objectId: string | null;
  period: string;
  /** The planned date of a due row; the inspection date (else planned) of a closed one. */
  date: string;
  state: RowState;
  liftName: string | null;
  registrationNumber: string | null;
  objectAddress: string | null;
}

export interface Registry {
  objects: ReadonlyMap<string, ObjectRecord>;
  lifts: ReadonlyMap<string, LiftRecord>;
}

const dayOf = (moment: string | null | undefined) => (moment ? moment.slice(0, 10) : '');

export function stateOf(record: InspectionRecord, today: Date): RowState {
  if (record.status === 'void') return 'void';
  if (record.status === 'done') return record.hasDefects ? 'defects' : 'done';
  return isPastPeriod(inspectionPeriod(record), today) ? 'overdue' : 'planned';
}

function fromRecord(record: InspectionRecord, today: Date): InspectionRow {
  return {
    key: record.id,
    record,
    liftId: record.liftId,
    objectId: record.objectId ?? null,
    period: inspectionPeriod(record),
    date: record.status === 'planned' ? record.plannedDate : dayOf(record.inspectedAt) || record.plannedDate,
    state: stateOf(record, today),
    liftName: record.liftName ?? null,
    registrationNumber: record.registrationNumber ?? null,
    objectAddress: record.objectAddress ?? null,
  };
}

/** Planned records, then every occurrence whose lift and period have no planned and no live record. */
export function dueRows(
  records: readonly InspectionRecord[],
  occurrences: readonly ScheduleOccurrence[],
  today: Date,
): InspectionRow[] {
  const rows = records.filter((r) => r.status === 'planned').map((r) => fromRecord(r, today));
  const covered = new Set(
    records.filter((r) => r.status !== 'void').map((r) => `${r.liftId}|${inspectionPeriod(r)}`),
  );
  for (const occurrence of occurrences) {
    const slot = `${occurrence.assetId}|${occurrence.period}`;
    if (covered.has(slot)) continue;
    covered.add(slot);
    rows.push({
      key: `plan_${occurrence.assetId}_${occurrence.period}`,
      record: null,
      liftId: occurrence.assetId,
      objectId: occurrence.objectId ?? null,
      period: occurrence.period,
      date: occurrence.date,
      state: isPastPeriod(occurrence.period, today) ? 'overdue' : 'planned',
      liftName: occurrence.liftName ?? null,
      registrationNumber: occurrence.registrationNumber ?? null,
      objectAddress: occurrence.objectAddress ?? null,
    });
  }
  return rows.sort((a, b) => a.date.localeCompare(b.date));
}

/** Records that are no longer planned ("moved": only those carried over from paper), newest first. */
export function closedRows(
  records: readonly InspectionRecord[],
  moved: boolean,
  today: Date,
): InspectionRow[] {
  return records
    .filter((r) => r.status !== 'planned' && (!moved || Boolean(r.transcribedAt)))
    .sort((a, b) => b.plannedDate.localeCompare(a.plannedDate))
    .map((r) => fromRecord(r, today));
}

export function rowTitle(row: InspectionRow, registry: Registry): string {
  const object = row.objectId ? registry.objects.get(row.objectId) : undefined;
  return object?.title || object?.address || row.objectAddress || liftLine(row, registry);
}

export function liftLine(row: InspectionRow, registry: Registry): string {
  const lift = registry.lifts.get(row.liftId);
  const number = lift?.registrationNumber || row.registrationNumber;
  if (lift && number) return [lift.location, `Лифт №${number}`].filter(Boolean).join(' · ');
  if (row.liftName) return row.liftName;
  if (row.registrationNumber) return `Лифт №${row.registrationNumber}`;
  return 'Лифт не указан';
}

/** Search: object title, address, lift, registration number; closed rows also their texts and people. */
export function matchesSearch(row: InspectionRow, query: string, registry: Registry): boolean {
  const q = query.trim().toLocaleLowerCase('ru');
  if (!q) return true;
  const object = row.objectId ? registry.objects.get(row.objectId) : undefined;
  const r = row.record;
  const fields = [
    object?.title,
    object?.address,
    row.objectAddress,
    row.liftName,
    row.registrationNumber,
    ...(r && r.status !== 'planned'
      ? [r.result, r.inspectorName, r.shortId, r.signedByName, r.voidReason]
      : []),
  ];
  return fields.some((f) => f?.toLocaleLowerCase('ru').includes(q));
}

export const stateLabels: Record<RowState, string> = {
  void: 'Аннулирован',
  defects: 'Есть замечания',
  done: 'Выполнено',
  overdue: 'Просрочено',
  planned: 'Запланировано',
};

/** void reason, else result, else remedy note */
export function rowDescription(row: InspectionRow): string {
  const r = row.record;
  return r?.voidReason || r?.result || r?.remedyNote || '';
}
