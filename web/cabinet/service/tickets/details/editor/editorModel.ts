// What "Редактировать заявку" edits and the one change it sends, without React.
import { format } from 'date-fns/format';
import type { TicketPatch } from '../../ticketsApi';
import type { Ticket } from '../../ticketRecord';
import { creatableKinds, isIncidentKind, statusLabels, ticketTypeLabel } from '../../vocabulary';

export const editorTexts = {
  title: 'Редактировать заявку',
  failed: 'Не удалось сохранить изменения.',
  /** The Service API's own text for a copy that moved on; a form opened before that change is refused with it. */
  stale: 'Заявка изменилась. Обновите ее и повторите действие.',
  removeTitle: 'Удалить заявку?',
  removeFailed: 'Не удалось удалить заявку.',
  liftFirst: 'Сначала выберите объект',
  assignedNameless: 'Назначенный механик',
} as const;

export interface EditorValues {
  objectId: string;
  liftId: string;
  mechanicId: string;
  kind: string;
  description: string;
  eventDate: string;
  eventClock: string;
  resolutionDate: string;
  resolutionClock: string;
  status: string;
}

/** The labels of the incident fields: "застревания"/"освобождения" or "остановки"/"запуска". */
export function incidentWords(kind: string): { start: string; end: string } | null {
  if (kind === 'stuck') return { start: 'застревания', end: 'освобождения' };
  if (kind === 'stopped') return { start: 'остановки', end: 'запуска' };
  return null;
}

function localParts(iso: string | null | undefined): { date: string; clock: string } {
  const at = iso ? new Date(iso) : null;
  if (!at || Number.isNaN(at.getTime())) return { date: '', clock: '' };
  return { date: format(at, 'yyyy-MM-dd'), clock: format(at, 'HH:mm') };
}

/** A local date and time as an instant; no date gives null, no time counts as 00:00. */
export function instantOf(date: string, clock: string): string | null {
  if (!date) return null;
  const at = new Date(`${date}T${clock || '00:00'}`);
  return Number.isNaN(at.getTime()) ? null : at.toISOString();
}

export function editorValues(ticket: Ticket): EditorValues {
  const event = localParts(ticket.eventTime);
  const resolution = localParts(ticket.resolutionTime);
  return {
    objectId: ticket.objectId ?? '',
    liftId: ticket.liftId ?? '',
    mechanicId: ticket.assignedMechanicId ?? '',
    kind: ticket.ticketType,
    description: ticket.description,
    eventDate: event.date,
    eventClock: event.clock,
    resolutionDate: resolution.date,
    resolutionClock: resolution.clock,
    status: ticket.status,
  };
}

/** The creatable kinds, plus the ticket's own kind when it is another. */
export function kindOptions(current: string): { value: string; label: string }[] {
  const options = creatableKinds.map((k) => ({ value: k.value, label: k.label }));
  if (current && !options.some((o) => o.value === current)) {
    options.push({ value: current, label: ticketTypeLabel(current) });
  }
  return options;
}

export const statusOptions = ['new', 'in_progress', 'waiting', 'completed', 'archived', 'proposed'].map(
  (value) => ({ value, label: statusLabels[value] }),
);

export interface PatchContext {
  base: Ticket;
  objectTitle: string | null;
  /** Null when the chosen lift is not among the loaded ones (it stays as it was). */
  liftName: string | null | undefined;
  assign: boolean;
  mechanicName: string | null;
}

export function editorPatch(values: EditorValues, context: PatchContext): TicketPatch {
  const { base } = context;
  const liftId = values.liftId || null;
  const incident = isIncidentKind(values.kind);
  const patch: TicketPatch = {
    objectId: values.objectId,
    objectName: context.objectTitle ?? base.objectName ?? '',
    liftId,
    liftName:
      liftId === null ? null : context.liftName !== undefined ? context.liftName : (base.liftName ?? null),
    description: values.description.trim(),
    ticketType: values.kind,
    eventTime: incident ? instantOf(values.eventDate, values.eventClock) : (base.eventTime ?? null),
    resolutionTime: incident
      ? instantOf(values.resolutionDate, values.resolutionClock)
      : (base.resolutionTime ?? null),
  };
  if (context.assign) {
    patch.assignedMechanicId = values.mechanicId;
    patch.assignedMechanicName = values.mechanicId ? (context.mechanicName ?? '') : '';
  }
  if (values.status !== base.status) patch.status = values.status;
  return patch;
}
