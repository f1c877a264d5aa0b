// The home page's own reads: today's shifts, a month's visits and the set-up progress.
import { api } from '../../../core/api';
import { companyApi } from '../../../core/api/catalog/companyApi';
import { objectsApi } from '../../maintenance/objects';
import type { ShiftRecord, Visit } from './dayModel';
import { dayMs } from './homeTime';

export interface MonthVisits {
  visits: Visit[];
  done: number;
  works: number;
}

export interface HomeObject {
  id: string;
  title: string;
  address: string;
  liftsCount: number;
  liftsOnlyCount?: number | null;
  workingLiftsCount: number;
}

export const homeApi = {
  shifts: (midnight: number, signal: AbortSignal) =>
    api.get<ShiftRecord[]>(
      '/shifts',
      { start: new Date(midnight).toISOString(), end: new Date(midnight + dayMs).toISOString() },
      signal,
    ),
  visits: async (period: string, signal: AbortSignal): Promise<MonthVisits> => {
    const answer = await api.get<{ visits?: Visit[]; counts?: { done?: number; works?: number } }>(
      '/maintenance/visits',
      { period },
      signal,
    );
    return {
      visits: (answer?.visits ?? []).map((v) => ({ ...v, works: v.works ?? [] })),
      done: answer?.counts?.done ?? 0,
      works: answer?.counts?.works ?? 0,
    };
  },
  objects: (signal: AbortSignal) => objectsApi.list({ signal }) as Promise<HomeObject[]>,
  onboarding: () => companyApi.onboarding(),
};
