// The maintenance records' calls: reading records, closing a visit, completing a planned work, saving
// a record, and the warehouse rows written off for a record.
import { api, apiRequest, idempotencyHeaders, NetError } from '../../../core/api';
import type { MaintenanceRecord } from './planRecords';

export interface RecordsQuery {
  /** Plan month "YYYY-MM". */
  month?: string;
  byPeriod?: boolean;
  objectId?: string;
  liftId?: string;
  includeVoided?: boolean;
  /** Every planned record. */
  planned?: boolean;
}

export interface NewRecord {
  liftId: string;
  liftName: string;
  workType: string;
  date: string;
  performerId: string | null;
  performerName: string | null;
  description: string | null;
}

export interface VisitCompleteAnswer {
  skipped?: (string | number)[] | null;
}

export interface RecordChange {
  report?: string;
  status?: 'completed';
  reportMediaUrls?: string[];
  liftId?: string;
  liftName?: string;
  workType?: string;
  date?: string;
  description?: string;
  performerId?: string | null;
  performerName?: string | null;
}

export interface WarehouseItem {
  id: string;
  name: string;
  unit?: string | null;
}

export interface WarehouseTransaction {
  id?: string;
  type: string;
  itemId: string;
  quantity: number;
  maintenanceRecordId?: string | null;
}

/** The list of an answer that may come bare or wrapped in an object. */
function listOf<T>(answer: unknown, field: string): T[] {
  if (Array.isArray(answer)) return answer as T[];
  if (answer && typeof answer === 'object') {
    const list = (answer as Record<string, unknown>)[field];
    if (Array.isArray(list)) return list as T[];
  }
  return [];
}

const post = <T>(path: string, body: unknown, key: string) =>
  apiRequest<T>(path, { method: 'POST', body, headers: idempotencyHeaders(key) });

export const maintenanceRecordsApi = {
  async list(query: RecordsQuery, signal?: AbortSignal): Promise<MaintenanceRecord[]> {
    const answer = await api.get<unknown>(
      '/maintenance',
      {
        month: query.month,
        byPeriod: query.byPeriod ? '1' : undefined,
        objectId: query.objectId,
        lift_id: query.liftId,
        includeVoided: query.includeVoided ? '1' : undefined,
        planned: query.planned ? 'true' : undefined,
      },
      signal,
    );
    return listOf<MaintenanceRecord>(answer, 'records').map((record) => ({
      ...record,
      id: String(record.id),
      liftId: String(record.liftId),
    }));
  },
  /** One stored record by id; null when the server has none the caller may see. */
  async byId(id: string, signal?: AbortSignal): Promise<MaintenanceRecord | null> {
    try {
      const record = await api.get<MaintenanceRecord>(
        `/maintenance/${encodeURIComponent(id)}`,
        undefined,
        signal,
      );
      return record ? { ...record, id: String(record.id), liftId: String(record.liftId) } : null;
    } catch (failure) {
      if (failure instanceof NetError && failure.status === 404) return null;
      throw failure;
    }
  },
  /** Closes a visit's lifts of one plan month; the key in the body replays the first answer. */
  completeVisit: (body: object, idempotencyKey: string) =>
    post<VisitCompleteAnswer>('/maintenance/visits/complete', { ...body, idempotencyKey }, idempotencyKey),
  /** Completes a planned work that has no record yet; the answer's first record is the new one. */
  async completeOccurrence(
    body: { assetId: string; period: string; report?: string; reportMediaUrls?: string[] },
    idempotencyKey: string,
  ): Promise<MaintenanceRecord | null> {
    const answer = await post<unknown>(
      '/maintenance/schedule/complete',
      { ...body, produces: 'maintenance' },
      idempotencyKey,
    );
    const first = listOf<MaintenanceRecord>(answer, 'records')[0];
    return first ? { ...first, id: String(first.id), liftId: String(first.liftId) } : null;
  },
  /** A work outside the plan (ТР, ПТО, an emergency call); the key replays the first answer. */
  async create(record: NewRecord, idempotencyKey: string): Promise<MaintenanceRecord> {
    const made = await post<MaintenanceRecord>('/maintenance', record, idempotencyKey);
    return { ...made, id: String(made.id), liftId: String(made.liftId) };
  },
  /**
   * Deletes records; the ids the server kept (made by another employee) come back. `keepalive` lets
   * a deletion committed while the page closes reach the server.
   */
  async remove(ids: readonly string[], options: { keepalive?: boolean } = {}): Promise<string[]> {
    const answer = await apiRequest<{ refusedIds?: (string | number)[] } | null>('/maintenance', {
      method: 'DELETE',
      body: { ids },
      keepalive: options.keepalive,
    });
    return (answer?.refusedIds ?? []).map(String);
  },
  save: (id: string, change: RecordChange) =>
    api.patch<MaintenanceRecord>(`/maintenance/${encodeURIComponent(id)}`, change),
  async warehouseItems(signal?: AbortSignal): Promise<WarehouseItem[]> {
    return listOf<WarehouseItem>(await api.get<unknown>('/warehouse/items', undefined, signal), 'items');
  },
  async warehouseTransactions(recordId: string, signal?: AbortSignal): Promise<WarehouseTransaction[]> {
    return listOf<WarehouseTransaction>(
      await api.get<unknown>('/warehouse/transactions', { maintenanceRecordId: recordId }, signal),
      'transactions',
    );
  },
};
