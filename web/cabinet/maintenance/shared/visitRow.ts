// A visit as its row shows it: one mechanic, one object, one day, with its lifts and their works.
import type { LiftRecord, ObjectRecord } from './registry';
import { liftPrimaryNumber } from './liftValues';
import type { Visit, VisitWork } from './planRecords';

export type VisitState = 'open' | 'part' | 'done';

export interface VisitLift {
  assetId: string;
  label: string;
  works: VisitWork[];
  /** Maintenance kinds and the inspection: "ТО-1 и осмотр". */
  worksLabel: string;
  done: boolean;
}

export interface VisitRow {
  key: string;
  visit: Visit;
  date: string;
  objectId: string;
  mechanicId: string;
  title: string;
  address: string;
  lifts: VisitLift[];
  doneLifts: number;
  state: VisitState;
  shifted: boolean;
  hasInspection: boolean;
  hasMaintenance: boolean;
  /** Maintenance plan names with their counts. */
  chips: { name: string; count: number }[];
}

type LiftLabelFields = Pick<LiftRecord, 'location' | 'modelName' | 'factoryNumber' | 'registrationNumber'>;

/** "Подъезд 1 · №0012345": location, else model, else "Лифт", with the primary number. */
export function visitLiftLabel(lift: LiftLabelFields | undefined): string {
  const name = lift?.location?.trim() || lift?.modelName?.trim() || 'Лифт';
  const number = lift ? liftPrimaryNumber(lift) : null;
  return number ? `${name} · №${number}` : name;
}

/** Distinct maintenance names joined, " и осмотр" with an inspection, "Осмотр" alone. */
export function worksLabel(works: readonly VisitWork[]): string {
  const names: string[] = [];
  let inspection = false;
  for (const work of works) {
    if (work.produces === 'inspection') inspection = true;
    else {
      const name = work.planName ?? '';
      if (name && !names.includes(name)) names.push(name);
    }
  }
  if (names.length === 0) return inspection ? 'Осмотр' : '';
  return names.join(', ') + (inspection ? ' и осмотр' : '');
}

export function visitKey(visit: Pick<Visit, 'date' | 'objectId' | 'mechanicId'>): string {
  return `${visit.date}|${visit.objectId}|${visit.mechanicId ?? ''}`;
}

export function visitRow(
  visit: Visit,
  objects: ReadonlyMap<string, Pick<ObjectRecord, 'title' | 'address'>>,
  lifts: ReadonlyMap<string, LiftLabelFields>,
): VisitRow {
  const object = objects.get(String(visit.objectId));
  const byLift = new Map<string, VisitWork[]>();
  for (const work of visit.works ?? []) {
    const id = String(work.assetId);
    const list = byLift.get(id);
    if (list) list.push(work);
    else byLift.set(id, [work]);
  }
  const rowLifts: VisitLift[] = [...byLift].map(([assetId, works]) => ({
    assetId,
    label: lifts.has(assetId) ? visitLiftLabel(lifts.get(assetId)) : works[0].liftName?.trim() || 'Лифт',
    works,
    worksLabel: worksLabel(works),
    done: works.every((work) => work.done),
  }));
  const doneLifts = rowLifts.filter((lift) => lift.done).length;
  const works = visit.works ?? [];
  const chips: { name: string; count: number }[] = [];
  for (const work of works) {
    if (work.produces !== 'maintenance') continue;
    const name = work.planName ?? '';
    const chip = chips.find((c) => c.name === name);
    if (chip) chip.count += 1;
    else chips.push({ name, count: 1 });
  }
  return {
    key: visitKey(visit),
    visit,
    date: visit.date,
    objectId: String(visit.objectId),
    mechanicId: visit.mechanicId === null || visit.mechanicId === undefined ? '' : String(visit.mechanicId),
    title:
      object?.title?.trim() ||
      visit.objectTitle?.trim() ||
      object?.address?.trim() ||
      visit.objectAddress?.trim() ||
      'Дом',
    address: object?.address ?? visit.objectAddress ?? '',
    lifts: rowLifts,
    doneLifts,
    state: doneLifts === 0 ? 'open' : doneLifts === rowLifts.length ? 'done' : 'part',
    shifted: works.some((work) => work.shifted),
    hasInspection: works.some((work) => work.produces === 'inspection'),
    hasMaintenance: works.some((work) => work.produces === 'maintenance'),
    chips,
  };
}
