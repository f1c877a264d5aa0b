// What every ticket screen shows for a ticket's fields: kinds, statuses, sources, the stage, the
// progress track, durations, card dates and timeline titles. One place each.
import { format } from 'date-fns/format';
import { isSameDay } from 'date-fns/isSameDay';
import { subDays } from 'date-fns/subDays';
import { dateLabel } from '../../../core/ui/dateLabels';
import type { Ticket, TimelineEvent } from './ticketRecord';

// Kinds

export interface TicketKind {
  value: string;
  label: string;
  /** Offered by the creation form of the cabinet. */
  creatable: boolean;
  hint: string | null;
}

/** In the order used for sorting filter options. */
export const ticketKinds: readonly TicketKind[] = [
  {
    value: 'emergency',
    label: 'Неисправность',
    creatable: true,
    hint: 'Шум, рывки, двери, освещение кабины.',
  },
  {
    value: 'stopped',
    label: 'Лифт не работает',
    creatable: true,
    hint: 'Лифт стоит, пассажиров внутри нет.',
  },
  { value: 'stuck', label: 'Застревание', creatable: true, hint: 'В кабине люди.' },
  {
    value: 'intercom',
    label: 'Неисправность ДС',
    creatable: true,
    hint: 'Нет связи с кабиной или диспетчерская не отвечает.',
  },
  { value: 'dispatch_control', label: 'Диспетчерский контроль', creatable: false, hint: null },
  { value: 'qr_code', label: 'QR-код', creatable: false, hint: null },
  { value: 'maintenance', label: 'Плановое обслуживание', creatable: false, hint: null },
  { value: 'repair', label: 'Текущий ремонт (ТР)', creatable: false, hint: null },
  { value: 'repair_emergency', label: 'Аварийный ремонт (АР)', creatable: false, hint: null },
  { value: 'pto', label: 'ПТО', creatable: false, hint: null },
];

export const creatableKinds = ticketKinds.filter((kind) => kind.creatable);

const kindByValue = new Map(ticketKinds.map((kind) => [kind.value, kind]));
/** An older value that reads as a fault. */
const legacyKinds: Record<string, string> = { malfunction: 'emergency' };

/** The kind's label; an unknown kind shows its raw value. */
export function ticketTypeLabel(type: string): string {
  return kindByValue.get(legacyKinds[type] ?? type)?.label ?? type;
}

/** The creatable kind a ticket counts as in the form, or null. */
export function creatableKindOf(type: string): string | null {
  const value = legacyKinds[type] ?? type;
  return kindByValue.get(value)?.creatable ? value : null;
}

/** Sort position of a kind among the filter options; unknown kinds go last. */
export function kindOrder(type: string): number {
  const index = ticketKinds.findIndex((kind) => kind.value === (legacyKinds[type] ?? type));
  return index < 0 ? ticketKinds.length : index;
}

/** Only these carry the stop and start times and downtime. */
export const isIncidentKind = (type: string) => type === 'stuck' || type === 'stopped';

export type KindTone = 'danger' | 'default';
export const kindTone = (type: string): KindTone => (type === 'stuck' ? 'danger' : 'default');

// Statuses

export const statusLabels: Record<string, string> = {
  new: 'Новая',
  in_progress: 'В работе',
  waiting: 'Ожидание',
  completed: 'Выполнена',
  archived: 'В архиве',
  proposed: 'На проверку',
};

export const fieldStageLabels: Record<string, string> = {
  accepted: 'Принята',
  enRoute: 'В пути',
  onSite: 'На месте',
};

/** The status as cards show it: while in progress, the field stage when there is one. */
export function statusLabel(ticket: Pick<Ticket, 'status' | 'fieldStage'>): string {
  if (ticket.status === 'in_progress' && ticket.fieldStage && fieldStageLabels[ticket.fieldStage]) {
    return fieldStageLabels[ticket.fieldStage];
  }
  return statusLabels[ticket.status] ?? ticket.status;
}

// Sources

const sourceCardLabels: Record<string, string> = {
  resident_bot: 'Чат-бот',
  call_transcription: 'Звонок',
  qr_code: 'Заявка по QR-коду',
  intercom_call: 'Вызов из кабины',
  email: 'Из письма',
};

const sourceDetailsLabels: Record<string, string> = {
  resident_bot: 'Чат-бот жителя',
  call_transcription: 'Звонок',
  email: 'Письмо',
};

/** The creator line of a card: the source when it is not a person, else the creator. */
export function sourceCardLabel(ticket: Pick<Ticket, 'source' | 'creatorName'>): string {
  return sourceCardLabels[ticket.source] ?? (ticket.creatorName?.trim() || 'Не указан');
}

/** "Источник" of the details; null when the details show none. */
export function sourceDetailsLabel(source: string): string | null {
  return sourceDetailsLabels[source] ?? null;
}

// Display stage

export type DisplayStage =
  'pendingReview' | 'newTicket' | 'assigned' | 'inProgress' | 'waitingForParts' | 'completed' | 'closed';

export type StageTone = 'archived' | 'new' | 'progress' | 'waiting' | 'completed';

export const displayStageLabels: Record<DisplayStage, string> = {
  pendingReview: 'На проверку',
  newTicket: 'Новая',
  assigned: 'Новая',
  inProgress: 'В работе',
  waitingForParts: 'Ожидание',
  completed: 'Выполнена',
  closed: 'В архиве',
};

export const displayStageTones: Record<DisplayStage, StageTone> = {
  pendingReview: 'archived',
  newTicket: 'new',
  assigned: 'new',
  inProgress: 'progress',
  waitingForParts: 'waiting',
  completed: 'completed',
  closed: 'archived',
};

type StageFields = Pick<Ticket, 'status' | 'assignedMechanicId' | 'assignedMechanicName'>;

/** Null for a status the client does not know. */
export function displayStage(ticket: StageFields): DisplayStage | null {
  switch (ticket.status) {
    case 'proposed':
      return 'pendingReview';
    case 'new':
      return ticket.assignedMechanicId || ticket.assignedMechanicName ? 'assigned' : 'newTicket';
    case 'in_progress':
      return 'inProgress';
    case 'waiting':
      return 'waitingForParts';
    case 'completed':
      return 'completed';
    case 'archived':
      return 'closed';
    default:
      return null;
  }
}

// Progress track

export const progressStepLabels = ['Новая', 'Принята', 'В пути', 'На месте', 'Выполнена'] as const;
export const progressStepCount = progressStepLabels.length;

type TrackFields = StageFields & Pick<Ticket, 'fieldStage'>;

/** The current step, 1 to 5; null where a ticket has no track (proposed, unknown statuses). */
export function progressStep(ticket: TrackFields): number | null {
  switch (displayStage(ticket)) {
    case 'newTicket':
    case 'assigned':
      return 1;
    case 'inProgress':
    case 'waitingForParts':
      return ticket.fieldStage === 'enRoute' ? 3 : ticket.fieldStage === 'onSite' ? 4 : 2;
    case 'completed':
    case 'closed':
      return 5;
    default:
      return null;
  }
}

const parseTime = (value: string | null | undefined): number => {
  const ms = value ? Date.parse(value) : NaN;
  return Number.isNaN(ms) ? NaN : ms;
};

/** When a completed or archived ticket was done: its latest "completed" event, else its start time. */
export function completionTime(
  ticket: Pick<Ticket, 'status' | 'timeline' | 'resolutionTime'>,
): string | null {
  if (ticket.status !== 'completed' && ticket.status !== 'archived') return null;
  let latest: string | null = null;
  for (const event of ticket.timeline ?? []) {
    if (event.type !== 'completed' || Number.isNaN(parseTime(event.timestamp))) continue;
    if (latest === null || parseTime(event.timestamp) > parseTime(latest)) latest = event.timestamp;
  }
  return latest ?? ticket.resolutionTime ?? null;
}

/** "HH:MM" of a moment; null when missing or unreadable. */
export function clockTime(value: string | null | undefined): string | null {
  const ms = parseTime(value);
  return Number.isNaN(ms) ? null : format(ms, 'HH:mm');
}

export interface TrackStep {
  label: string;
  /** "HH:MM" or null. */
  time: string | null;
  done: boolean;
  current: boolean;
}

/** The detailed track: every step with its time; null where the ticket has none. */
export function progressTrack(ticket: Ticket): TrackStep[] | null {
  const current = progressStep(ticket);
  if (current === null) return null;
  const times = [
    ticket.createdAt,
    ticket.acceptedAt,
    ticket.enRouteAt,
    ticket.arrivedAt,
    completionTime(ticket),
  ];
  return progressStepLabels.map((label, index) => ({
    label,
    time: clockTime(times[index]),
    done: index + 1 <= current,
    current: index + 1 === current,
  }));
}

// Durations and dates

/** Whole minutes as "{n} мин", "{h} ч" or "{h} ч {m} мин"; negative counts as 0. */
export function durationLabel(ms: number): string {
  const minutes = Math.max(0, Math.floor((Number.isFinite(ms) ? ms : 0) / 60_000));
  if (minutes < 60) return `${minutes} мин`;
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest === 0 ? `${hours} ч` : `${hours} ч ${rest} мин`;
}

/** A card's date: "Сегодня, 14:05", "Вчера, 14:05", "5 марта, 14:05", "5 марта 2025, 14:05". */
export function cardDateLabel(value: string | null | undefined, now: Date = new Date()): string {
  const ms = parseTime(value);
  if (Number.isNaN(ms)) return '—';
  const date = new Date(ms);
  const day = isSameDay(date, now)
    ? 'Сегодня'
    : isSameDay(date, subDays(now, 1))
      ? 'Вчера'
      : dateLabel(date, now);
  return `${day}, ${format(date, 'HH:mm')}`;
}

export interface CompactProgress {
  /** "Этап 2 из 5", "В пути · 3 из 5" or, while waiting, the step name alone. */
  stage: string;
  /** The one key time ("простой 1 ч", "Запуск 14:05", "25 мин простоя", "ждет 5 мин"). */
  keyTimes: string[];
  /** The key time changes as time passes: re-render it. */
  live: boolean;
}

/** The compact track of a card; null where the ticket has no track. */
export function compactProgress(ticket: Ticket, now: number = Date.now()): CompactProgress | null {
  const step = progressStep(ticket);
  const stage = displayStage(ticket);
  if (step === null || stage === null) return null;
  const stepLabel = progressStepLabels[step - 1];
  const label =
    stage === 'waitingForParts'
      ? stepLabel
      : stepLabel === statusLabel(ticket)
        ? `Этап ${step} из ${progressStepCount}`
        : `${stepLabel} · ${step} из ${progressStepCount}`;

  const incident = isIncidentKind(ticket.ticketType);
  const stopped = parseTime(ticket.eventTime);
  const started = parseTime(ticket.resolutionTime);
  if (
    (stage === 'completed' || stage === 'closed') &&
    incident &&
    !Number.isNaN(stopped) &&
    !Number.isNaN(started)
  ) {
    return {
      stage: label,
      keyTimes: [`простой ${durationLabel(started - stopped)}`, `Запуск ${clockTime(ticket.resolutionTime)}`],
      live: false,
    };
  }
  if (incident && !Number.isNaN(stopped) && !ticket.resolutionTime) {
    return { stage: label, keyTimes: [`${durationLabel(now - stopped)} простоя`], live: true };
  }
  if (stage === 'newTicket' || stage === 'assigned') {
    const created = parseTime(ticket.createdAt);
    if (!Number.isNaN(created))
      return { stage: label, keyTimes: [`ждет ${durationLabel(now - created)}`], live: true };
  }
  return { stage: label, keyTimes: [], live: false };
}

// Timeline

const statusTitles: [readonly string[], string][] = [
  [['In progress', 'In Progress', 'В работе'], 'Взята в работу'],
  [['Ожидание', 'Awaiting parts'], 'Ожидание запчастей'],
  [['Новая', 'New'], 'Новая'],
  [['Status changed', 'Обновлена', 'Изменен статус'], 'Изменен статус'],
  [['Ticket published'], 'Заявка опубликована'],
  [['Ticket edited'], 'Заявка отредактирована'],
  [['Report entry added', 'Added to report', 'Добавлена запись в отчет'], 'Добавлена запись в отчет'],
  [['Archived', 'В архиве'], 'В архив'],
  [
    [
      'Auto-archived in 24 hours',
      'Auto archived after 24 hours',
      'Auto-archived automatically',
      'Auto archived automatically',
    ],
    'Автоархивировано через 24 часа',
  ],
  [['Audio recording added', 'Аудиозапись добавлена'], 'Аудиозапись добавлена'],
];

const statusTitleByServerTitle = new Map(
  statusTitles.flatMap(([titles, shown]) => titles.map((t) => [t, shown])),
);

const fixedTitles: Record<string, string> = {
  created: 'Заявка создана',
  mechanicAssigned: 'Механик назначен',
  commentAdded: 'Комментарий',
  photoAdded: 'Добавлено фото',
  completed: 'Заявка выполнена',
};

/** The title a timeline event is shown with, from its type and the server's title. */
export function timelineTitle(event: Pick<TimelineEvent, 'type' | 'title'>): string {
  const fixed = fixedTitles[event.type];
  if (fixed) return fixed;
  const title = (event.title ?? '').trim();
  if (event.type === 'statusChanged')
    return statusTitleByServerTitle.get(title) ?? (title || 'Изменен статус');
  return title || 'Событие';
}

export interface TimelineLook {
  icon: 'plus' | 'user' | 'paperclip' | 'check' | 'arrow-right';
  tone: 'created' | 'mechanic' | 'comment' | 'photo' | 'done' | 'status';
  /** Shown in the success colour. */
  success: boolean;
}

const timelineLooks: Record<string, TimelineLook> = {
  created: { icon: 'plus', tone: 'created', success: false },
  mechanicAssigned: { icon: 'user', tone: 'mechanic', success: false },
  commentAdded: { icon: 'plus', tone: 'comment', success: false },
  photoAdded: { icon: 'paperclip', tone: 'photo', success: false },
  completed: { icon: 'check', tone: 'done', success: true },
};

export function timelineLook(type: string): TimelineLook {
  return timelineLooks[type] ?? { icon: 'arrow-right', tone: 'status', success: false };
}
