// Lift field sets from what people type: the lift dialog, the list and the generator of the bulk dialog.
import { parseLiftKind } from '../shared/liftValues';
import type { LiftFields, LiftKind } from '../shared/registry';

/** The bulk dialog adds at most this many lifts at once. */
export const bulkLimit = 100;
/** The bulk preview shows this many rows. */
export const previewRows = 30;

/** Trimmed text, or null when nothing is left. */
export function textOrNull(value: string | null | undefined): string | null {
  const text = (value ?? '').trim();
  return text ? text : null;
}

/** A base-10 integer; anything that is not a positive integer is 0 (not set). */
export function positiveOrZero(value: string | null | undefined): number {
  const n = Number.parseInt((value ?? '').trim(), 10);
  return Number.isFinite(n) && n > 0 ? n : 0;
}

export interface LiftForm {
  location: string;
  entrance: string;
  factoryNumber: string;
  registrationNumber: string;
  modelName: string;
  kind: LiftKind | '';
  stopsCount: string;
  capacity: string;
}

export function liftFormOf(lift?: Partial<LiftFields> | null): LiftForm {
  const text = (value: string | null | undefined) => value ?? '';
  const number = (value: number | null | undefined) => (value && value > 0 ? String(value) : '');
  return {
    location: text(lift?.location),
    entrance: text(lift?.entrance),
    factoryNumber: text(lift?.factoryNumber),
    registrationNumber: text(lift?.registrationNumber),
    modelName: text(lift?.modelName),
    kind: lift?.kind ?? '',
    stopsCount: number(lift?.stopsCount),
    capacity: number(lift?.capacity),
  };
}

export function liftFieldsOf(form: LiftForm): LiftFields {
  return {
    location: textOrNull(form.location),
    entrance: textOrNull(form.entrance),
    factoryNumber: textOrNull(form.factoryNumber),
    registrationNumber: textOrNull(form.registrationNumber),
    modelName: textOrNull(form.modelName),
    kind: form.kind || null,
    stopsCount: positiveOrZero(form.stopsCount),
    capacity: positiveOrZero(form.capacity),
  };
}

/**
 * One lift per non-empty line: "локация; модель; зав.№; остановок; груз., кг; рег.№; вид".
 * Missing columns are empty; at most `bulkLimit` lines are taken.
 */
export function liftsFromList(text: string): LiftFields[] {
  return text
    .split(/\r?\n/)
    .filter((line) => line.trim() !== '')
    .slice(0, bulkLimit)
    .map((line) => {
      const [location, model, factory, stops, capacity, registration, kind] = line.split(';');
      return {
        location: textOrNull(location),
        entrance: null,
        modelName: textOrNull(model),
        factoryNumber: textOrNull(factory),
        stopsCount: positiveOrZero(stops),
        capacity: positiveOrZero(capacity),
        registrationNumber: textOrNull(registration),
        kind: parseLiftKind(kind),
      };
    });
}

export interface GeneratorForm {
  count: string;
  template: string;
  modelName: string;
  stopsCount: string;
  capacity: string;
  kind: LiftKind | '';
}

export const defaultGenerator: GeneratorForm = {
  count: '4',
  template: 'Подъезд {n}',
  modelName: '',
  stopsCount: '',
  capacity: '',
  kind: '',
};

/** Lift k (from 1) gets the template with every "{n}" as k, and entrance "k". */
export function liftsFromGenerator(form: GeneratorForm): LiftFields[] {
  const count = Math.min(positiveOrZero(form.count), bulkLimit);
  return Array.from({ length: count }, (_, index) => {
    const n = String(index + 1);
    return {
      location: textOrNull(form.template.split('{n}').join(n)),
      entrance: n,
      modelName: textOrNull(form.modelName),
      factoryNumber: null,
      registrationNumber: null,
      stopsCount: positiveOrZero(form.stopsCount),
      capacity: positiveOrZero(form.capacity),
      kind: form.kind || null,
    };
  });
}
