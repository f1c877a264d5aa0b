// The inspections' calls to the Service API.
import {
  api,
  apiRequest,
  downloadFile,
  idempotencyHeaders,
  newRequestKey,
  uploadFile,
  uploadedKey,
} from '../../../core/api';
import type { InspectionRecord } from './inspectionRecords';

export const inspectionsPage = 200;
export const inspectionJournalFile = 'Журнал периодического осмотра лифта.pdf';

export interface InspectionsQuery {
  from?: string;
  to?: string;
  objectId?: string | null;
  liftIds?: readonly string[];
  byPeriod?: boolean;
}

export interface InspectionOutcome {
  result: string;
  hasDefects: boolean;
  photos: string[];
  inspectedAt: string;
  maintenanceId?: string;
}

export interface InspectionExport {
  from: string;
  to: string;
  objectId: string | null;
  liftIds?: string[];
  journalNumber: string;
}

type Page = { records?: InspectionRecord[] | null };

const post = <T>(path: string, body: unknown, key = newRequestKey()) =>
  apiRequest<T>(path, { method: 'POST', body, headers: idempotencyHeaders(key) });

/** The stored file's key: `fileKey` first; a "/api/v1/files/KEY" reference is reduced to its key. */
export function photoKey(
  answer: { fileKey?: unknown; key?: unknown; url?: unknown } | null | undefined,
): string | null {
  if (!answer) return null;
  const key = uploadedKey(answer as Parameters<typeof uploadedKey>[0]);
  if (key) return key;
  if (typeof answer.url === 'string' && answer.url) {
    const match = /\/files\/([^/?#]+)/.exec(answer.url);
    return match ? decodeURIComponent(match[1]) : null;
  }
  return null;
}

export const inspectionsApi = {
  /** Every record of the filter, voided included, page after page; each id once. */
  async list(query: InspectionsQuery, signal?: AbortSignal): Promise<InspectionRecord[]> {
    const seen = new Map<string, InspectionRecord>();
    for (let offset = 0; ; offset += inspectionsPage) {
      const answer = await api.get<Page>(
        '/inspections',
        {
          from: query.from,
          to: query.to,
          objectId: query.objectId ?? undefined,
          liftIds: query.liftIds?.length ? query.liftIds.join(',') : undefined,
          byPeriod: query.byPeriod ? '1' : undefined,
          includeVoided: '1',
          limit: String(inspectionsPage),
          offset: String(offset),
        },
        signal,
      );
      const records = answer?.records ?? [];
      for (const record of records) if (!seen.has(record.id)) seen.set(record.id, record);
      if (records.length < inspectionsPage) return [...seen.values()];
    }
  },
  async byIds(ids: readonly string[], signal?: AbortSignal): Promise<InspectionRecord[]> {
    const answer = await api.get<Page>('/inspections', { ids: ids.join(','), includeVoided: '1' }, signal);
    return answer?.records ?? [];
  },
  completeRecords: (ids: string[], outcome: InspectionOutcome) =>
    post<unknown>('/inspections/batch/complete', { ids, ...outcome }),
  completeOccurrence: (assetId: string, period: string, outcome: InspectionOutcome) =>
    post<unknown>('/maintenance/schedule/complete', { assetId, period, produces: 'inspection', ...outcome }),
  /** An unscheduled inspection; the same `idempotencyKey` never writes a second row. */
  create: (
    body: { liftId: string; objectId: string | null; plannedDate: string } & InspectionOutcome,
    idempotencyKey: string,
  ) => post<InspectionRecord>('/inspections', { ...body, idempotencyKey }, idempotencyKey),
  void: (ids: string[], reason: string) => post<unknown>('/inspections/void', { ids, reason: reason.trim() }),
  remedy: (id: string, remedyNote: string) =>
    api.patch<InspectionRecord>(`/inspections/${encodeURIComponent(id)}`, { remedyNote: remedyNote.trim() }),
  exportJournal: (body: InspectionExport) =>
    downloadFile('/inspections/export', { body, filename: inspectionJournalFile }),
  async uploadPhoto(file: File): Promise<string> {
    const key = photoKey(await uploadFile(file, 'maintenance'));
    if (!key) throw new Error('Не удалось загрузить фото');
    return key;
  },
};
