// The plan's records as the client reads them: the regime of each lift, the plan settings, the
// occurrences of a month and the visits they group into.
import { planKindOf } from './maintenanceKinds';

export type CycleSource = 'fleet' | 'house' | 'lift';

export interface DayRule {
  avoidWeekend?: boolean;
}

export interface RegimeEntry {
  assetId: string;
  objectId: string;
  anchorDate: string | null;
  cycleOrigin?: 'contract' | 'commissioning' | null;
  source: CycleSource;
  dayRule?: DayRule | null;
  nextDate?: string | null;
  nextPlanName?: string | null;
  name?: string | null;
  location?: string | null;
  modelName?: string | null;
  capacity?: number | null;
  registrationNumber?: string | null;
  journalStartedOn?: string | null;
}

export interface Regime {
  assets: RegimeEntry[];
  counts: { assets: number; anchored: number };
}

export interface PlanMonth {
  period: string;
  laidOutAt: string | null;
}

export interface PlanSettings {
  liftsPerDay: number;
  workdays: number[];
  planDay: number;
  maxPlanDay?: number;
  pushEnabled: boolean;
  configured: boolean;
  months: PlanMonth[];
}

export type Produces = 'maintenance' | 'inspection';

export interface ScheduleOccurrence {
  assetId: string;
  period: string;
  date: string;
  produces: Produces;
  planSlug?: string | null;
  planName?: string | null;
  liftName?: string | null;
  objectId?: string | null;
  objectAddress?: string | null;
  registrationNumber?: string | null;
  reason?: string | null;
}

export interface VisitWork {
  assetId: string;
  liftName?: string | null;
  produces: Produces;
  planName?: string | null;
  planSlug?: string | null;
  period: string;
  done: boolean;
  shifted?: boolean;
  /** The occurrence's description, when the server passes it on. */
  reason?: string | null;
}

export interface Visit {
  date: string;
  objectId: string;
  objectTitle?: string | null;
  objectAddress?: string | null;
  /** "" or null: no mechanic. */
  mechanicId: string | number | null;
  mechanicName?: string | null;
  works: VisitWork[];
}

export interface MaintenanceRecord {
  id: string;
  liftId: string;
  liftName?: string | null;
  workType: string;
  date: string;
  period?: string | null;
  performerId?: string | null;
  performerName?: string | null;
  description?: string | null;
  status: 'planned' | 'completed' | 'voided';
  report?: string | null;
  reportMediaUrls?: string[];
  createdAt: string;
  objectId?: string | null;
  creatorName?: string | null;
  shortId?: string | null;
  paperNumber?: string | null;
  /** Set for records carried over from paper. */
  transcribedAt?: string | null;
  /** The completion moment. */
  signedAt?: string | null;
  voidedAt?: string | null;
  voidedByName?: string | null;
  voidReason?: string | null;
  deletedAt?: string | null;
  deletedByName?: string | null;
  deleteReason?: string | null;
  updatedAt?: string | null;
}

const virtualPrefix = 'plan_';

/** The id an occurrence without a record is shown under. */
export function planOccurrenceId(assetId: string, period: string): string {
  return `${virtualPrefix}${assetId}_${period}`;
}

/** The lift and month of a virtual id; null for an id of a stored record. */
export function parsePlanOccurrenceId(id: string): { assetId: string; period: string } | null {
  if (!id.startsWith(virtualPrefix)) return null;
  const rest = id.slice(virtualPrefix.length);
  const cut = rest.lastIndexOf('_');
  if (cut < 0) return null;
  return { assetId: rest.slice(0, cut), period: rest.slice(cut + 1) };
}

export function isPlanOccurrenceId(id: string): boolean {
  return parsePlanOccurrenceId(id) !== null;
}

/** An occurrence that has no record yet, shown as a planned record. */
export function occurrenceRecord(occurrence: ScheduleOccurrence): MaintenanceRecord {
  return {
    id: planOccurrenceId(occurrence.assetId, occurrence.period),
    liftId: occurrence.assetId,
    liftName: occurrence.liftName ?? null,
    workType: planKindOf(occurrence.planSlug)?.workType ?? occurrence.planName ?? 'maintenance',
    date: occurrence.date,
    period: occurrence.period,
    performerId: null,
    performerName: null,
    description: occurrence.reason ?? null,
    status: 'planned',
    report: null,
    reportMediaUrls: [],
    createdAt: `${occurrence.date}T00:00:00Z`,
  };
}
