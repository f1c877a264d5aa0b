// The reads of the details screen beyond the ticket itself: materials, the way to the ticket and the
// call it came from.
import { api } from '../../../../core/api';
import type { WarehouseItem, WarehouseTransaction } from './detailsRules';

export interface TripPoint {
  lat: number;
  lng: number;
  at: string;
  routeVersion: number;
  heading?: number;
  distanceM?: number;
  etaMinutes?: number;
  approaching?: boolean;
  overdue?: boolean;
  lateSeconds?: number;
}

export interface TripRoad {
  ticketId: string;
  live: boolean;
  point: TripPoint | null;
  handedOver: boolean;
  trackingStopped: 'timeout' | null;
  startedAt: string | null;
  mechanic?: { id: string; name: string };
}

export interface CallRecording {
  id: string;
  filename?: string | null;
  fileKey?: string | null;
  uploadedAt?: string | null;
  transcript?: string | null;
}

const path = (id: string) => encodeURIComponent(id);

function listOf<T>(answer: unknown, field: string): T[] {
  const value = Array.isArray(answer) ? answer : (answer as Record<string, unknown> | null)?.[field];
  return Array.isArray(value) ? (value as T[]) : [];
}

export const detailsApi = {
  async writeOffs(ticketId: string, signal?: AbortSignal) {
    const [transactions, items] = await Promise.all([
      api.get<unknown>('/warehouse/transactions', { ticketId }, signal),
      api.get<unknown>('/warehouse/items', undefined, signal),
    ]);
    return {
      transactions: listOf<WarehouseTransaction>(transactions, 'transactions'),
      items: listOf<WarehouseItem>(items, 'items'),
    };
  },
  trip: (ticketId: string, signal?: AbortSignal) =>
    api.get<TripRoad>(`/trips/ticket/${path(ticketId)}`, undefined, signal),
  recording: (id: string, signal?: AbortSignal) =>
    api.get<CallRecording>(`/call-recordings/${path(id)}`, undefined, signal),
};
