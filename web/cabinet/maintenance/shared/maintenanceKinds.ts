// Kinds of scheduled maintenance (ТО-1 … ТО-12) and the work types written into records.
import { monthHeading } from '../../../core/dates';

export type PlanSlug = 'to-1' | 'to-3' | 'to-6' | 'to-12';

export interface PlanKind {
  slug: PlanSlug;
  label: string;
  meaning: string;
  /** The work type a record of this kind carries. */
  workType: string;
  colour: string;
}

export const planKinds: Record<PlanSlug, PlanKind> = {
  'to-1': { slug: 'to-1', label: 'ТО-1', meaning: 'monthly', workType: 'Maintenance-1', colour: '#0069c7' },
  'to-3': { slug: 'to-3', label: 'ТО-3', meaning: 'quarterly', workType: 'ТО-3', colour: '#0d9488' },
  'to-6': { slug: 'to-6', label: 'ТО-6', meaning: 'half-yearly', workType: 'ТО-6', colour: '#4f46e5' },
  'to-12': {
    slug: 'to-12',
    label: 'ТО-12',
    meaning: 'yearly',
    workType: 'Maintenance-12',
    colour: '#9333ea',
  },
};

export function planKindOf(slug: string | null | undefined): PlanKind | null {
  return slug && Object.prototype.hasOwnProperty.call(planKinds, slug) ? planKinds[slug as PlanSlug] : null;
}

/** The kind's label; a slug outside the table reads as the occurrence's own name. */
export function planKindLabel(slug: string | null | undefined, planName?: string | null): string {
  return planKindOf(slug)?.label ?? planName ?? slug ?? '';
}

/**
 * The kind a lift's yearly cycle gives a month: k = (month − anchor month) mod 12; the yearly work
 * falls in the month before the anchor month, the half-yearly one six months before it.
 */
export function cycleSlug(anchorMonth: number, month: number): PlanSlug {
  const k = (((month - anchorMonth) % 12) + 12) % 12;
  if (k === 11) return 'to-12';
  if (k === 5) return 'to-6';
  if (k === 2 || k === 8) return 'to-3';
  return 'to-1';
}

const workTypeLabels: Record<string, string> = {
  ТО: 'ТО',
  to: 'ТО',
  maintenance: 'ТО',
  'Maintenance-1': 'ТО-1',
  'ТО-1': 'ТО-1',
  'ТО-3': 'ТО-3',
  'ТО-6': 'ТО-6',
  'Maintenance-12': 'ТО-12',
  'ТО-12': 'ТО-12',
  ПТО: 'ПТО',
  'Scheduled repair': 'Плановый ремонт',
  'Emergency repair': 'Аварийный ремонт',
  repair: 'Ремонт',
  other: 'Прочее',
};

/** A record's work type as people read it; unknown types unchanged, a missing one "—". */
export function workTypeLabel(workType: string | null | undefined): string {
  if (workType === null || workType === undefined || workType === '') return '—';
  return Object.prototype.hasOwnProperty.call(workTypeLabels, workType) ? workTypeLabels[workType] : workType;
}

export type WorkClass = 'repair' | 'maintenance' | 'other';

/** Repairs, maintenance or other work, for filters and colours. */
export function workClassOf(workType: string | null | undefined): WorkClass {
  const value = workType ?? '';
  if (value === 'Ремонт' || value.toLowerCase().includes('repair')) return 'repair';
  if (
    ['ТО', 'to', 'maintenance', 'ПТО'].includes(value) ||
    value.startsWith('ТО') ||
    value.startsWith('Maintenance')
  )
    return 'maintenance';
  return 'other';
}

/** "Март 2025" for a plan month "2025-03"; the text itself when it is not a month. */
export function periodHeading(period: string): string {
  const month = Number.parseInt(period.slice(5, 7), 10);
  if (!/^\d{4}-\d{2}$/.test(period) || month < 1 || month > 12) return period;
  return monthHeading(period.slice(0, 4), month - 1);
}
