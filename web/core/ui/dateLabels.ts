// How dates and moments read on screen, in the Russian locale.
// One module per function: the package's index would pull every function and locale into each importer.
import { format } from 'date-fns/format';
import { formatDistance } from 'date-fns/formatDistance';
import { isSameDay } from 'date-fns/isSameDay';
import { isSameYear } from 'date-fns/isSameYear';
import { isValid } from 'date-fns/isValid';
import { ru } from 'date-fns/locale/ru';
import { parseISO } from 'date-fns/parseISO';

export const missingDate = '—';

type DateInput = string | Date | null | undefined;

/** "YYYY-MM-DD" is a calendar day of the local calendar; anything else an ISO instant. */
function toDate(value: DateInput): Date | null {
  if (value === null || value === undefined || value === '') return null;
  const date = value instanceof Date ? value : parseISO(value);
  return isValid(date) ? date : null;
}

/** A calendar date as "5 марта", with the year when it is not this year's; "—" when missing or invalid. */
export function dateLabel(value: DateInput, now: Date = new Date()): string {
  const date = toDate(value);
  if (!date) return missingDate;
  return format(date, isSameYear(date, now) ? 'd MMMM' : 'd MMMM yyyy', { locale: ru });
}

/** A moment as "14:05" today, else "5 марта, 14:05". */
export function momentLabel(value: DateInput, now: Date = new Date()): string {
  const date = toDate(value);
  if (!date) return missingDate;
  const time = format(date, 'HH:mm');
  return isSameDay(date, now) ? time : `${dateLabel(date, now)}, ${time}`;
}

/** A record's date in lists: "05.03.2025". */
export function recordDateLabel(value: DateInput): string {
  const date = toDate(value);
  return date ? format(date, 'dd.MM.yyyy') : missingDate;
}

/** How long ago: "5 минут назад". */
export function relativeTimeLabel(value: DateInput, now: Date = new Date()): string {
  const date = toDate(value);
  return date ? formatDistance(date, now, { addSuffix: true, locale: ru }) : missingDate;
}
