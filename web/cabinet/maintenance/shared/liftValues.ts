// Values every screen derives from a lift and an object: names, numbers, kinds and status counts.
import type { LiftKind, LiftRecord, ObjectRecord } from './registry';

type LiftNaming = Pick<LiftRecord, 'location' | 'modelName'>;
type LiftNumbers = Pick<LiftRecord, 'factoryNumber' | 'registrationNumber'>;

const trimmed = (value: string | null | undefined): string => (value ?? '').trim();

export const liftKindLabels: Record<LiftKind, string> = {
  passenger: 'Пассажирский',
  freight: 'Грузовой',
};
export const noLiftKindLabel = 'Не задан';

export function liftKindLabel(kind: LiftKind | null | undefined): string {
  return kind ? liftKindLabels[kind] : noLiftKindLabel;
}

/** How a lift is called: its location, else its model, else "Лифт". */
export function liftTitle(lift: LiftNaming): string {
  return trimmed(lift.location) || trimmed(lift.modelName) || 'Лифт';
}

/** The factory number, else the registration number; null when neither is set. */
export function liftPrimaryNumber(lift: LiftNumbers): string | null {
  return trimmed(lift.factoryNumber) || trimmed(lift.registrationNumber) || null;
}

/** The registration number unless it repeats the factory number. */
export function liftExtraRegNumber(lift: LiftNumbers): string | null {
  const registration = trimmed(lift.registrationNumber);
  return registration && registration !== trimmed(lift.factoryNumber) ? registration : null;
}

/** Kind, model and number: "Пассажирский · OTIS Gen2 · № 0012345". */
export function liftSubtitle(lift: Pick<LiftRecord, 'kind' | 'modelName'> & LiftNumbers): string {
  const number = liftPrimaryNumber(lift);
  return [lift.kind ? liftKindLabels[lift.kind] : '', trimmed(lift.modelName), number ? `№ ${number}` : '']
    .filter(Boolean)
    .join(' · ');
}

/** A lift kind typed by a person: "пасс", "Пассажирский", "cargo", "г"… ; null when it says neither. */
export function parseLiftKind(text: string | null | undefined): LiftKind | null {
  const value = trimmed(text).toLocaleLowerCase('ru-RU');
  if (!value) return null;
  if (value.includes('пассаж') || ['п', 'пас', 'passenger', 'pass'].some((p) => value.startsWith(p)))
    return 'passenger';
  if (value.includes('грузов') || ['г', 'груз', 'freight', 'cargo'].some((p) => value.startsWith(p)))
    return 'freight';
  return null;
}

/** The text a lift search matches: title, subtitle, entrance and the extra registration number. */
export function liftSearchText(lift: LiftRecord): string {
  return [liftTitle(lift), liftSubtitle(lift), trimmed(lift.entrance), liftExtraRegNumber(lift) ?? '']
    .join(' ')
    .toLocaleLowerCase('ru-RU');
}

/** Lifts whose search text holds the query (trimmed, lower-cased); all of them for an empty query. */
export function searchLifts<T extends LiftRecord>(lifts: readonly T[], query: string): T[] {
  const needle = query.trim().toLocaleLowerCase('ru-RU');
  return needle ? lifts.filter((lift) => liftSearchText(lift).includes(needle)) : [...lifts];
}

/**
 * The list with saved lifts put in: a lift already there (a live reload may bring it before the save's
 * answer) is replaced in place, the others are appended, so no lift shows twice.
 */
export function withSavedLifts<T extends LiftRecord>(lifts: readonly T[], saved: readonly T[]): T[] {
  const byId = new Map(saved.map((lift) => [String(lift.id), lift]));
  const next = lifts.map((lift) => {
    const fresh = byId.get(String(lift.id));
    if (fresh) byId.delete(String(lift.id));
    return fresh ?? lift;
  });
  return [...next, ...byId.values()];
}

export interface ObjectStatusCounts {
  total: number;
  working: number;
  stopped: number;
}

/** Lifts in all, in operation and standing: lifts proper count when the server gives them. */
export function objectStatusCounts(
  object: Pick<ObjectRecord, 'liftsCount' | 'liftsOnlyCount' | 'workingLiftsCount'>,
): ObjectStatusCounts {
  const total = object.liftsOnlyCount ?? object.liftsCount ?? 0;
  const working = object.workingLiftsCount ?? 0;
  return { total, working, stopped: Math.max(0, total - working) };
}
