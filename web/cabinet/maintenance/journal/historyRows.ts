// The history of completed works: the months of a range, the rows that stay, search and month groups.
import { planKinds, workClassOf, workTypeLabel } from '../shared/maintenanceKinds';
import type { MaintenanceRecord } from '../shared/planRecords';
import { localMonth } from './journalRows';

export type HistoryRange = 3 | 6 | 12;

/** The current month and the ones before it, `range` in all, oldest first. */
export function rangeMonths(range: HistoryRange, today: Date): string[] {
  const months: string[] = [];
  for (let i = range - 1; i >= 0; i -= 1)
    months.push(localMonth(new Date(today.getFullYear(), today.getMonth() - i, 1)));
  return months;
}

/** Export dates of a range: its first day to the last day of the current month. */
export function rangeBounds(range: HistoryRange, today: Date): { from: string; to: string } {
  const months = rangeMonths(range, today);
  const last = new Date(today.getFullYear(), today.getMonth() + 1, 0).getDate();
  return { from: `${months[0]}-01`, to: `${months[months.length - 1]}-${String(last).padStart(2, '0')}` };
}

/**
 * Completed works of the lifts in scope (null: every lift), each id once, newest first. Deleted and
 * voided rows are not history.
 */
export function historyRows(
  records: readonly MaintenanceRecord[],
  liftIds: ReadonlySet<string> | null,
): MaintenanceRecord[] {
  const seen = new Set<string>();
  const rows: MaintenanceRecord[] = [];
  for (const record of records) {
    if (seen.has(record.id)) continue;
    seen.add(record.id);
    if (record.status !== 'completed' || record.deletedAt || record.voidedAt) continue;
    if (liftIds && !liftIds.has(String(record.liftId))) continue;
    rows.push(record);
  }
  return rows.sort(
    (a, b) => b.date.localeCompare(a.date) || (b.createdAt ?? '').localeCompare(a.createdAt ?? ''),
  );
}

/** Search over the lift, the performer, the description and the report. */
export function matchesHistory(record: MaintenanceRecord, liftLabel: string, query: string): boolean {
  const q = query.trim().toLocaleLowerCase('ru');
  if (!q) return true;
  return [liftLabel, record.liftName, record.performerName, record.description, record.report].some((f) =>
    f?.toLocaleLowerCase('ru').includes(q),
  );
}

const kindColours: Record<string, string> = Object.fromEntries(
  Object.values(planKinds).map((kind) => [kind.label, kind.colour]),
);

/** The colour of a work type's label: the plan kinds' own, other maintenance the accent colour. */
export function workColour(workType: string | null | undefined): string | undefined {
  const label = workTypeLabel(workType);
  if (kindColours[label]) return kindColours[label];
  return workClassOf(workType) === 'maintenance' ? 'var(--color-accent)' : undefined;
}
