// Finding the record a link names: a planned work without a record yet, else a stored record.
import { maintenanceApi } from '../shared/maintenanceApi';
import { maintenanceRecordsApi } from '../shared/maintenanceRecordsApi';
import {
  occurrenceRecord,
  parsePlanOccurrenceId,
  type MaintenanceRecord,
  type ScheduleOccurrence,
} from '../shared/planRecords';
import { planKindOf } from '../shared/maintenanceKinds';
import { recordPeriod } from './visitRules';

export interface FoundRecord {
  record: MaintenanceRecord;
  /** The lift's records, voided included, for the previous work of the kind. */
  liftRecords: MaintenanceRecord[];
  objectId: string | null;
}

export async function findRecord(
  id: string,
  liftId: string | null,
  date: string | null,
  signal: AbortSignal,
): Promise<FoundRecord | null> {
  const virtual = parsePlanOccurrenceId(id);
  if (virtual) {
    const { occurrences } = await maintenanceApi.schedule(
      { period: virtual.period, produces: 'maintenance' },
      signal,
    );
    const occurrence = occurrences.find(
      (o) => String(o.assetId) === virtual.assetId && o.produces === 'maintenance',
    ) as (ScheduleOccurrence & { done?: boolean }) | undefined;
    if (!occurrence) return null;
    // The lift's records only add the previous work; the planned one shows without them.
    const liftRecords = await maintenanceRecordsApi
      .list({ liftId: virtual.assetId, includeVoided: true }, signal)
      .catch((failure: unknown) => {
        if (occurrence.done) throw failure;
        return [];
      });
    if (occurrence.done) {
      // Done already: the record it made stands in its place.
      const workType = planKindOf(occurrence.planSlug)?.workType ?? occurrence.planName;
      const made = liftRecords.find(
        (r) =>
          !r.voidedAt &&
          r.status !== 'voided' &&
          recordPeriod(r) === virtual.period &&
          r.workType === workType,
      );
      if (made) return { record: made, liftRecords, objectId: occurrence.objectId ?? null };
    }
    return { record: occurrenceRecord(occurrence), liftRecords, objectId: occurrence.objectId ?? null };
  }
  if (liftId) {
    const liftRecords = await maintenanceRecordsApi.list({ liftId, includeVoided: true }, signal);
    const record = liftRecords.find((r) => r.id === id);
    if (record) return { record, liftRecords, objectId: record.objectId ?? null };
  }
  if (date && /^\d{4}-\d{2}/.test(date)) {
    const month = await maintenanceRecordsApi.list({ month: date.slice(0, 7), includeVoided: true }, signal);
    const record = month.find((r) => r.id === id);
    if (record) {
      const liftRecords = await maintenanceRecordsApi
        .list({ liftId: record.liftId, includeVoided: true }, signal)
        .catch(() => [record]);
      return { record, liftRecords, objectId: record.objectId ?? null };
    }
  }
  // A link with the id alone.
  const record = await maintenanceRecordsApi.byId(id, signal);
  if (!record) return null;
  const liftRecords = await maintenanceRecordsApi
    .list({ liftId: record.liftId, includeVoided: true }, signal)
    .catch(() => [record]);
  return { record, liftRecords, objectId: record.objectId ?? null };
}
