// The duty schedule's calls to the Service API.
import { api, apiRequest, idempotencyHeaders } from '../../../core/api';
import type { ShiftRecord } from './shiftRecords';

/** What the client writes for a shift; the server fills the name and role from the person's record. */
export interface ShiftFields {
  userId: string;
  employeeName: string;
  role: string;
  type: string;
  colorIndex: number;
  startTime: string;
  endTime: string;
}

export interface BatchEntry extends ShiftFields {
  idempotencyKey: string;
}

/** The largest batch the Service API takes at once. */
export const batchLimit = 200;

export const shiftsApi = {
  list: async (
    query: { start: string; end: string; userId?: string | null },
    signal?: AbortSignal,
  ): Promise<ShiftRecord[]> =>
    (await api.get<ShiftRecord[]>(
      '/shifts',
      { start: query.start, end: query.end, user_id: query.userId ?? undefined },
      signal,
    )) ?? [],
  /** Sends the entries in batches of at most `batchLimit`, one after another. */
  async add(entries: readonly BatchEntry[]): Promise<void> {
    for (let i = 0; i < entries.length; i += batchLimit)
      await api.post('/shifts/batch', { shifts: entries.slice(i, i + batchLimit) });
  },
  edit: (id: string, fields: ShiftFields) => api.patch(`/shifts/${encodeURIComponent(id)}`, fields),
  remove: (id: string) => api.del(`/shifts/${encodeURIComponent(id)}`),
  recolor: (userId: string, colorIndex: number) => api.patch('/shifts/color', { userId, colorIndex }),
  swap: (shiftAId: string, shiftBId: string, key: string) =>
    apiRequest('/shifts/swap', {
      method: 'POST',
      body: { shiftAId, shiftBId },
      headers: idempotencyHeaders(key),
    }),
};
