// Calendar days and plan months as "YYYY-MM-DD" and "YYYY-MM", counted without time zones.
import { monthNames, monthShortNames } from '../shared/maintenanceKinds';

const pad = (n: number) => String(n).padStart(2, '0');

/** The local calendar day of a moment. */
export function isoDay(date: Date): string {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

export function periodOf(day: string): string {
  return day.slice(0, 7);
}

/** The month `n` months after `period`. */
export function addMonths(period: string, n: number): string {
  const index = Number(period.slice(0, 4)) * 12 + Number(period.slice(5, 7)) - 1 + n;
  return `${Math.floor(index / 12)}-${pad((index % 12) + 1)}`;
}

export function daysInMonth(period: string): number {
  return new Date(Date.UTC(Number(period.slice(0, 4)), Number(period.slice(5, 7)), 0)).getUTCDate();
}

export const firstDay = (period: string) => `${period}-01`;
export const lastDay = (period: string) => `${period}-${pad(daysInMonth(period))}`;

/** Every day of the month, in order. */
export function monthDays(period: string): string[] {
  return Array.from({ length: daysInMonth(period) }, (_, i) => `${period}-${pad(i + 1)}`);
}

/** ISO weekday: 1 = Monday … 7 = Sunday. */
export function isoWeekday(day: string): number {
  const weekday = new Date(`${day}T00:00:00Z`).getUTCDay();
  return weekday === 0 ? 7 : weekday;
}

const weekdayShort = ['пн', 'вт', 'ср', 'чт', 'пт', 'сб', 'вс'];
const weekdayLong = ['понедельник', 'вторник', 'среда', 'четверг', 'пятница', 'суббота', 'воскресенье'];
const monthGenitive = [
  'января',
  'февраля',
  'марта',
  'апреля',
  'мая',
  'июня',
  'июля',
  'августа',
  'сентября',
  'октября',
  'ноября',
  'декабря',
];

const dayNumber = (day: string) => Number(day.slice(8, 10));
const monthIndex = (day: string) => Number(day.slice(5, 7)) - 1;

/** "пн, 5 мар" */
export function shortDayLabel(day: string): string {
  return `${weekdayShort[isoWeekday(day) - 1]}, ${dayNumber(day)} ${monthShortNames[monthIndex(day)]}`;
}

/** "понедельник, 5 марта" */
export function longDayLabel(day: string): string {
  return `${weekdayLong[isoWeekday(day) - 1]}, ${dayNumber(day)} ${monthGenitive[monthIndex(day)]}`;
}

/** "5 марта" */
export function dayMonthLabel(day: string): string {
  return `${dayNumber(day)} ${monthGenitive[monthIndex(day)]}`;
}

/** "март" */
export function monthName(period: string): string {
  return monthNames[Number(period.slice(5, 7)) - 1] ?? period;
}

export const weekdayNames = ['Пн', 'Вт', 'Ср', 'Чт', 'Пт', 'Сб', 'Вс'];
