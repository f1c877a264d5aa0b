// The plan's calls to the Service API: regime, cycles, settings, lay-out, occurrences, visits and
// their corrections, pinned mechanics, the work calendar and the responsible persons.
import { api, apiRequest, idempotencyHeaders, newRequestKey } from '../../../core/api';
import type {
  DayRule,
  PlanSettings,
  Produces,
  Regime,
  RegimeEntry,
  ScheduleOccurrence,
  Visit,
} from './planRecords';

export type ApplyScope = { all: true } | { objectIds: string[] } | { assetIds: string[] };

export interface ApplyBody {
  scope: ApplyScope;
  anchor: { mode: 'date'; date: string };
  dayRule: DayRule;
  source: 'fleet' | 'house' | 'lift';
  effectiveFrom?: string;
  resetOwn?: boolean;
}

export interface ApplyResult {
  assets: number;
  skipped?: { reason: string }[];
}

export interface LayoutResult {
  liftsPerDay?: number;
  mechanics?: { mechanicId: string | number; name: string; lifts: number }[];
}

export interface ShiftBody {
  produces: 'maintenance';
  period: string;
  scope?: { assetIds: string[] };
  assetId?: string;
  shiftedTo?: string;
  drop?: true;
  reason?: string;
}

export interface AssignBody {
  mechanicId: string;
  period: string;
  assetIds: string[];
  objectId?: string;
}

export interface PinnedObject {
  objectId: string;
  mechanic: { id: string | number; name: string } | null;
  candidates?: { id: string | number; name: string }[];
}

export type WorkDayKind = 'holiday' | 'day_off' | 'workday' | 'short';

export interface WorkCalendarDay {
  date: string;
  kind: WorkDayKind;
}

export interface OrgSignatories {
  operation?: { fullName?: string | null } | null;
  maintenance?: { fullName?: string | null } | null;
}

/** Pinned mechanics are asked for this many objects at a time, so the request line stays short. */
export const assignmentChunk = 80;

const post = <T>(path: string, body: unknown) =>
  apiRequest<T>(path, { method: 'POST', body, headers: idempotencyHeaders(newRequestKey()) });

export const maintenanceApi = {
  regime: async (assetId?: string, signal?: AbortSignal): Promise<Regime> => {
    const answer = await api.get<Partial<Regime>>('/maintenance/regime', { assetId }, signal);
    return {
      assets: answer?.assets ?? [],
      counts: answer?.counts ?? { assets: answer?.assets?.length ?? 0, anchored: 0 },
    };
  },
  /** The lift's regime entry; null when it has none. */
  regimeOf: async (assetId: string, signal?: AbortSignal): Promise<RegimeEntry | null> =>
    (await maintenanceApi.regime(assetId, signal)).assets.find(
      (e) => String(e.assetId) === String(assetId),
    ) ?? null,
  preview: (body: ApplyBody) => post<ApplyResult>('/maintenance/schedule/preview', { ...body, months: 1 }),
  apply: (body: ApplyBody) => post<ApplyResult>('/maintenance/schedule/apply', body),
  settings: (signal?: AbortSignal) => api.get<PlanSettings>('/maintenance/plan/settings', undefined, signal),
  saveSettings: (change: Partial<PlanSettings>) =>
    api.put<PlanSettings>('/maintenance/plan/settings', change),
  layout: (period: string, dryRun: boolean) =>
    post<LayoutResult>('/maintenance/plan/layout', { period, dryRun }),
  schedule: async (
    query: { period: string; objectId?: string; mine?: boolean; produces?: Produces },
    signal?: AbortSignal,
  ) => {
    const answer = await api.get<{ occurrences?: ScheduleOccurrence[]; dropped?: ScheduleOccurrence[] }>(
      '/maintenance/schedule',
      {
        period: query.period,
        objectId: query.objectId,
        mine: query.mine ? '1' : undefined,
        produces: query.produces,
      },
      signal,
    );
    return { occurrences: answer?.occurrences ?? [], dropped: answer?.dropped ?? [] };
  },
  visits: async (
    query: { period: string; mechanicId?: string; unassigned?: boolean },
    signal?: AbortSignal,
  ) => {
    const answer = await api.get<{ visits?: Visit[]; counts?: { unassigned?: number } }>(
      '/maintenance/visits',
      {
        period: query.period,
        mechanicId: query.mechanicId,
        unassigned: query.unassigned ? 'true' : undefined,
      },
      signal,
    );
    return {
      visits: (answer?.visits ?? []).map((visit) => ({ ...visit, works: visit.works ?? [] })),
      counts: { unassigned: answer?.counts?.unassigned ?? 0 },
    };
  },
  shift: (body: ShiftBody) =>
    post<{ results?: { assetId?: string; reason?: string }[] }>('/maintenance/schedule/shift', body),
  assign: (body: AssignBody) => post<unknown>('/maintenance/schedule/assign', body),
  /** Pinned mechanics of the given objects, asked in chunks and joined in the order asked. */
  async assignment(objectIds: readonly string[], signal?: AbortSignal): Promise<PinnedObject[]> {
    const chunks: string[][] = [];
    for (let i = 0; i < objectIds.length; i += assignmentChunk)
      chunks.push(objectIds.slice(i, i + assignmentChunk));
    const answers = await Promise.all(
      chunks.map((ids) =>
        api.get<{ objects?: PinnedObject[] }>(
          '/maintenance/assignment',
          { objectIds: ids.join(',') },
          signal,
        ),
      ),
    );
    return answers.flatMap((answer) => answer?.objects ?? []);
  },
  pin: (objectId: string, mechanicId: string) =>
    api.put<unknown>(`/maintenance/assignment/objects/${encodeURIComponent(objectId)}`, { mechanicId }),
  workDays: async (from: string, to: string, signal?: AbortSignal) =>
    (await api.get<{ days?: WorkCalendarDay[] }>('/workcal/days', { from, to }, signal))?.days ?? [],
  signatories: async (signal?: AbortSignal): Promise<OrgSignatories> =>
    (await api.get<{ signatories?: OrgSignatories }>('/org-profile', undefined, signal))?.signatories ?? {},
};
