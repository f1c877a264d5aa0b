// The journal's rows: records and the plan's works that have no record yet, their state and caption,
// the modes' lists and the month groups.
import { countLabel, pluralForm, type PluralForms } from '../../../core/ui/plural';
import { periodHeading, workTypeLabel, planKindLabel } from '../shared/maintenanceKinds';
import { planOccurrenceId, type MaintenanceRecord, type ScheduleOccurrence } from '../shared/planRecords';
import { liftPrimaryNumber, liftTitle } from '../shared/liftValues';
import type { LiftRecord, ObjectRecord } from '../shared/registry';

export type JournalMode = 'overdue' | 'planned' | 'done' | 'moved';
export type RowState = 'deleted' | 'voided' | 'done' | 'overdue' | 'planned';
export type RowTone = 'done' | 'voided' | 'overdue' | 'soon' | 'planned';

export interface JournalRow {
  key: string;
  record: MaintenanceRecord | null;
  liftId: string;
  liftName: string | null;
  objectId: string | null;
  address: string | null;
  work: string;
  number: string | null;
  date: string;
  period: string;
  done: boolean;
  /** Voided, or deleted (a deleted row that was written stays in the journal, struck through). */
  voided: boolean;
  deleted: boolean;
  performer: string;
  creator: string | null;
  transcribed: boolean;
}

export interface Registry {
  objects: ReadonlyMap<string, ObjectRecord>;
  lifts: ReadonlyMap<string, LiftRecord>;
}

export const dayWords: PluralForms = ['день', 'дня', 'дней'];
export const recordWords: PluralForms = ['запись', 'записи', 'записей'];

// Work types of the plan's works: a record of one of these is the lift's plan work of its month.
const planWorkTypes = new Set(['Maintenance-1', 'ТО-1', 'ТО-3', 'ТО-6', 'Maintenance-12', 'ТО-12', 'ТО']);

const pad = (n: number) => String(n).padStart(2, '0');
export const localDay = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
export const localMonth = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}`;
const dayNumber = (day: string) =>
  Date.UTC(+day.slice(0, 4), +day.slice(5, 7) - 1, +day.slice(8, 10)) / 864e5;

function fromRecord(record: MaintenanceRecord, registry: Registry): JournalRow {
  const lift = registry.lifts.get(String(record.liftId));
  const objectId = lift?.objectId ?? record.objectId ?? null;
  const object = objectId ? registry.objects.get(String(objectId)) : undefined;
  return {
    key: record.id,
    record,
    liftId: String(record.liftId),
    liftName: record.liftName ?? null,
    objectId: objectId ? String(objectId) : null,
    address: object?.address || object?.title || null,
    work: workTypeLabel(record.workType),
    number: lift ? liftPrimaryNumber(lift) : null,
    date: record.date,
    period: record.period || record.date.slice(0, 7),
    done: record.status === 'completed',
    voided: record.status === 'voided' || Boolean(record.voidedAt) || Boolean(record.deletedAt),
    deleted: Boolean(record.deletedAt),
    performer: record.performerName?.trim() || '',
    creator: record.creatorName?.trim() || null,
    transcribed: Boolean(record.transcribedAt),
  };
}

function fromOccurrence(occurrence: ScheduleOccurrence, registry: Registry): JournalRow {
  const lift = registry.lifts.get(String(occurrence.assetId));
  return {
    key: planOccurrenceId(String(occurrence.assetId), occurrence.period),
    record: null,
    liftId: String(occurrence.assetId),
    liftName: occurrence.liftName ?? null,
    objectId: occurrence.objectId ? String(occurrence.objectId) : (lift?.objectId ?? null),
    address: occurrence.objectAddress ?? null,
    work: planKindLabel(occurrence.planSlug, occurrence.planName),
    number: occurrence.registrationNumber || (lift ? liftPrimaryNumber(lift) : null),
    date: occurrence.date,
    period: occurrence.period,
    done: false,
    voided: false,
    deleted: false,
    performer: 'По регламенту',
    creator: null,
    transcribed: false,
  };
}

/**
 * Records first, each id once (a deleted row that was only planned is gone); then every plan work of
 * a lift and month that has no standing plan record.
 */
export function buildRows(
  records: readonly MaintenanceRecord[],
  occurrences: readonly ScheduleOccurrence[],
  registry: Registry,
): JournalRow[] {
  const rows: JournalRow[] = [];
  const seen = new Set<string>();
  const covered = new Set<string>();
  for (const record of records) {
    if (seen.has(record.id)) continue;
    seen.add(record.id);
    if (record.deletedAt && record.status === 'planned') continue;
    const row = fromRecord(record, registry);
    rows.push(row);
    // A voided or deleted row no longer stands for the work: the plan shows it due again.
    if (planWorkTypes.has(record.workType) && !row.voided) covered.add(`${row.liftId}|${row.period}`);
  }
  for (const occurrence of occurrences) {
    if (occurrence.produces !== 'maintenance' || (occurrence as { done?: boolean }).done) continue;
    const slot = `${occurrence.assetId}|${occurrence.period}`;
    if (covered.has(slot)) continue;
    covered.add(slot);
    rows.push(fromOccurrence(occurrence, registry));
  }
  return rows;
}

export function rowState(row: JournalRow, today: Date): RowState {
  if (row.deleted) return 'deleted';
  if (row.voided) return 'voided';
  if (row.done) return 'done';
  return row.period < localMonth(today) ? 'overdue' : 'planned';
}

export const stateLabels: Record<RowState, string> = {
  deleted: 'Удалена',
  voided: 'Аннулирована',
  done: 'Выполнено',
  overdue: 'Просрочено',
  planned: 'Запланировано',
};

/** The row's badge, its tone and the caption beside the date. */
export function rowCaption(row: JournalRow, today: Date): { label: string; caption: string; tone: RowTone } {
  const state = rowState(row, today);
  if (state === 'deleted' || state === 'voided')
    return { label: stateLabels[state], caption: '', tone: 'voided' };
  if (state === 'done') return { label: stateLabels.done, caption: '', tone: 'done' };
  const days = dayNumber(row.date) - dayNumber(localDay(today));
  if (state === 'overdue') {
    const n = Math.max(1, -days);
    return {
      label: stateLabels.overdue,
      caption: `Просрочено на ${countLabel(n, dayWords)}`,
      tone: 'overdue',
    };
  }
  const label = stateLabels.planned;
  if (days < 0) return { label, caption: 'До конца месяца', tone: 'soon' };
  if (days === 0) return { label, caption: 'Сегодня', tone: 'soon' };
  if (days === 1) return { label, caption: 'Завтра', tone: 'soon' };
  return { label, caption: `Через ${countLabel(days, dayWords)}`, tone: days <= 7 ? 'soon' : 'planned' };
}

/** Search over the object, lift, address, work, number, people, short id and description. */
export function matchesSearch(row: JournalRow, query: string, registry: Registry): boolean {
  const q = query.trim().toLocaleLowerCase('ru');
  if (!q) return true;
  const object = row.objectId ? registry.objects.get(row.objectId) : undefined;
  const r = row.record;
  const fields = [
    object?.title,
    object?.address,
    row.address,
    row.liftName,
    row.work,
    row.number,
    row.performer,
    row.creator,
    r?.shortId,
    r?.description,
  ];
  return fields.some((f) => f?.toLocaleLowerCase('ru').includes(q));
}

export interface ModeLists {
  overdue: JournalRow[];
  planned: JournalRow[];
  done: JournalRow[];
  moved: JournalRow[];
}

/**
 * The modes' lists: due rows before this month, due rows from this month on (by date), and the done
 * or voided rows of the chosen months, newest first.
 */
export function modeLists(
  rows: readonly JournalRow[],
  months: { from: string; to: string },
  today: Date,
): ModeLists {
  const month = localMonth(today);
  const due = rows.filter((r) => !r.done && !r.voided);
  const done = rows
    .filter((r) => (r.done || r.voided) && r.period >= months.from && r.period <= months.to)
    .sort((a, b) => b.date.localeCompare(a.date) || b.key.localeCompare(a.key));
  return {
    overdue: due.filter((r) => r.period < month).sort((a, b) => a.date.localeCompare(b.date)),
    planned: due.filter((r) => r.period >= month).sort((a, b) => a.date.localeCompare(b.date)),
    done,
    moved: done.filter((r) => r.transcribed),
  };
}

export interface MonthGroup<T> {
  period: string;
  heading: string;
  rows: T[];
}

/** Rows grouped by plan month under "{Месяц} {ГГГГ}", newest month first. */
export function groupByMonth<T extends { period: string }>(rows: readonly T[]): MonthGroup<T>[] {
  const groups = new Map<string, T[]>();
  for (const row of rows) {
    const list = groups.get(row.period);
    if (list) list.push(row);
    else groups.set(row.period, [row]);
  }
  return [...groups.entries()]
    .sort(([a], [b]) => b.localeCompare(a))
    .map(([period, list]) => ({ period, heading: periodHeading(period), rows: list }));
}

export function rowTitle(row: JournalRow, registry: Registry): string {
  const object = row.objectId ? registry.objects.get(row.objectId) : undefined;
  return object?.title || object?.address || row.address || 'Объект не указан';
}

export function liftLine(row: JournalRow, registry: Registry): string {
  const lift = registry.lifts.get(row.liftId);
  const number = row.number ? `Лифт №${row.number}` : row.liftName || '';
  return [lift?.location?.trim(), number].filter(Boolean).join(' · ') || 'Лифт не указан';
}

/** "{k} запись осталась в журнале — ее внес другой сотрудник" and its other forms. */
export function refusalText(k: number): string {
  const kept = pluralForm(k, ['запись осталась', 'записи остались', 'записей остались']);
  const who = k % 10 === 1 && k % 100 !== 11 ? 'ее внес другой сотрудник' : 'их внес другой сотрудник';
  return `${k} ${kept} в журнале — ${who}`;
}

/** The lifts' label in pickers: "{location or model or 'Лифт'} (№{number})". */
export function liftOptionLabel(lift: LiftRecord): string {
  return `${liftTitle(lift)} (№${liftPrimaryNumber(lift) ?? '—'})`;
}
