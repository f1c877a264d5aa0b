// What the creation form knows without React: the choices it offers, how it reads the event time,
// the checks a submission passes in order, and the body it hands to the outbox.
import { format } from 'date-fns/format';
import type { TicketPayload } from '../ticketRecord';
import { creatableKindOf, isIncidentKind } from '../vocabulary';

export interface FormObject {
  id: string;
  title: string;
}

export interface FormLift {
  id: string;
  location?: string | null;
  modelName?: string | null;
  factoryNumber?: string | null;
  registrationNumber?: string | null;
}

export interface FormMechanic {
  id: string;
  name: string;
}

export const texts = {
  loading: 'Загрузка формы заявки…',
  loadFailed: 'Не удалось загрузить данные формы.',
  liftsFailed: 'Не удалось загрузить лифты. Повторите загрузку.',
  badTime: 'Укажите дату и время события.',
  missing: 'Выберите объект и опишите неисправность.',
  noKind: 'Выберите тип заявки',
  checkObject: 'Проверьте выбранный объект и дождитесь загрузки лифтов.',
  futureTime: 'Дата и время события должны быть не позже текущего момента.',
  notFixable: 'Заявка недоступна для исправления. Проверьте результат отправки.',
  saveFailed: 'Не удалось сохранить заявку.',
  queued: 'Заявка ожидает отправки',
} as const;

/** The shortcuts beside the time field, as minutes before now. */
export const timeShortcuts: readonly { label: string; minutesAgo: number }[] = [
  { label: 'Сейчас', minutesAgo: 0 },
  { label: '15 мин назад', minutesAgo: 15 },
  { label: '30 мин назад', minutesAgo: 30 },
  { label: '1 ч назад', minutesAgo: 60 },
];

export const timeFormat = 'dd.MM.yyyy HH:mm';
export const timePlaceholder = 'ДД.ММ.ГГГГ ЧЧ:ММ';

/** A moment as the time field shows it, in local time. */
export const timeText = (at: Date) => format(at, timeFormat);

/** Name of a lift: its location, else its model. */
export const liftName = (lift: FormLift): string | null =>
  lift.location?.trim() || lift.modelName?.trim() || null;
/** Factory number, else registration number. */
export const liftNumber = (lift: FormLift): string | null =>
  lift.factoryNumber?.trim() || lift.registrationNumber?.trim() || null;

export function liftOptionLabel(lift: FormLift): string {
  const name = liftName(lift) ?? 'Лифт';
  const number = liftNumber(lift);
  return number ? `${name} №${number}` : name;
}

const dayFirst = /^(\d{1,2})\.(\d{1,2})\.(\d{4})[\s,]+(\d{1,2}):(\d{2})$/;
const yearFirst = /^(\d{4})-(\d{1,2})-(\d{1,2})[\sT]+(\d{1,2}):(\d{2})(?::\d{2})?$/;

/**
 * Reads a local date and time typed as "16.12.2026 10:30" or "2026-12-16 10:30"; null when it is
 * not one, including days that do not exist (31.02).
 */
export function parseEventTime(text: string): Date | null {
  const value = text.trim();
  let parts: number[] | null = null;
  const a = dayFirst.exec(value);
  if (a) parts = [+a[3], +a[2], +a[1], +a[4], +a[5]];
  const b = yearFirst.exec(value);
  if (b) parts = [+b[1], +b[2], +b[3], +b[4], +b[5]];
  if (!parts) return null;
  const [year, month, day, hours, minutes] = parts;
  const at = new Date(year, month - 1, day, hours, minutes);
  const same =
    at.getFullYear() === year &&
    at.getMonth() === month - 1 &&
    at.getDate() === day &&
    at.getHours() === hours &&
    at.getMinutes() === minutes;
  return same ? at : null;
}

/** An ISO moment of a stored body as the time field shows it; empty when there is none. */
export function localTimeText(iso: string | null | undefined): string {
  if (!iso) return '';
  const at = new Date(iso);
  return Number.isNaN(at.getTime()) ? '' : timeText(at);
}

export interface FormValues {
  objectId: string;
  /** Empty: none. */
  liftId: string;
  kind: string;
  description: string;
  eventText: string;
  /** Empty: none. */
  mechanicId: string;
}

export const emptyValues: FormValues = {
  objectId: '',
  liftId: '',
  kind: '',
  description: '',
  eventText: '',
  mechanicId: '',
};

/** What the form has loaded when the person submits. */
export interface FormLoads {
  objects: readonly FormObject[];
  /** The chosen object's lifts, or null while they load or when they failed. */
  lifts: readonly FormLift[] | null;
  loading: boolean;
  liftsFailed: boolean;
}

/** The first problem of a submission, or null when it may go. */
export function submitProblem(values: FormValues, loads: FormLoads, now: Date): string | null {
  if (!values.objectId || !values.description.trim()) return texts.missing;
  if (!values.kind) return texts.noKind;
  const objectKnown = loads.objects.some((o) => o.id === values.objectId);
  const liftKnown = !values.liftId || (loads.lifts ?? []).some((l) => l.id === values.liftId);
  if (!objectKnown || loads.loading || loads.liftsFailed || loads.lifts === null || !liftKnown)
    return texts.checkObject;
  if (isIncidentKind(values.kind) && values.eventText.trim()) {
    const at = parseEventTime(values.eventText);
    if (!at || at.getTime() > now.getTime()) return texts.futureTime;
  }
  return null;
}

/**
 * The creation body. Only the incident kinds carry a time: the typed one, else the moment of
 * submission; a time typed before the kind was changed to another is dropped.
 */
export function ticketBody(
  values: FormValues,
  loads: Pick<FormLoads, 'objects' | 'lifts'>,
  mechanics: readonly FormMechanic[] | null,
  now: Date,
): TicketPayload {
  const object = loads.objects.find((o) => o.id === values.objectId);
  const lift = values.liftId ? (loads.lifts ?? []).find((l) => l.id === values.liftId) : undefined;
  const mechanic =
    mechanics && values.mechanicId ? mechanics.find((m) => m.id === values.mechanicId) : undefined;
  let eventTime: string | null = null;
  if (isIncidentKind(values.kind)) {
    eventTime = ((values.eventText.trim() && parseEventTime(values.eventText)) || now).toISOString();
  }
  return {
    objectId: values.objectId,
    objectName: object?.title ?? null,
    liftId: lift?.id ?? null,
    liftName: lift ? liftName(lift) : null,
    liftNumber: lift ? liftNumber(lift) : null,
    description: values.description.trim(),
    ticketType: values.kind,
    assignedMechanicId: mechanics ? (mechanic?.id ?? null) : null,
    assignedMechanicName: mechanics ? (mechanic?.name ?? null) : null,
    eventTime,
  };
}

/** The form's values for a stored body being fixed: the time back in local time. */
export function valuesOfBody(body: TicketPayload): FormValues {
  return {
    objectId: body.objectId ?? '',
    liftId: body.liftId ?? '',
    kind: creatableKindOf(body.ticketType) ?? '',
    description: body.description ?? '',
    eventText: localTimeText(body.eventTime),
    mechanicId: body.assignedMechanicId ?? '',
  };
}
