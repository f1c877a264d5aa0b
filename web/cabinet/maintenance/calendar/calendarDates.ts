// Calendar days ("YYYY-MM-DD") and months ("YYYY-MM") of the person's local calendar, and the moments
// that bound them. Day arithmetic goes through the local date, so a day is a day across clock changes.

const pad = (n: number) => String(n).padStart(2, '0');

/** The local calendar day of a moment. */
export function dayOf(moment: Date): string {
  return `${moment.getFullYear()}-${pad(moment.getMonth() + 1)}-${pad(moment.getDate())}`;
}

/** Local midnight at the start of the day, or `hours` and `minutes` after it. */
export function dayStart(day: string, hours = 0, minutes = 0): Date {
  return new Date(
    Number(day.slice(0, 4)),
    Number(day.slice(5, 7)) - 1,
    Number(day.slice(8, 10)),
    hours,
    minutes,
  );
}

export function addDays(day: string, n: number): string {
  const d = dayStart(day);
  return dayOf(new Date(d.getFullYear(), d.getMonth(), d.getDate() + n));
}

/** Whole days from `from` to `to` (negative when `to` is earlier). */
export function daysBetween(from: string, to: string): number {
  const utc = (day: string) =>
    Date.UTC(Number(day.slice(0, 4)), Number(day.slice(5, 7)) - 1, Number(day.slice(8, 10)));
  return Math.round((utc(to) - utc(from)) / 86_400_000);
}

export const monthOf = (day: string) => day.slice(0, 7);

export function addMonths(month: string, n: number): string {
  const index = Number(month.slice(0, 4)) * 12 + Number(month.slice(5, 7)) - 1 + n;
  return `${Math.floor(index / 12)}-${pad((index % 12) + 1)}`;
}

export function daysInMonth(month: string): number {
  return new Date(Date.UTC(Number(month.slice(0, 4)), Number(month.slice(5, 7)), 0)).getUTCDate();
}

export const lastDayOf = (month: string) => `${month}-${pad(daysInMonth(month))}`;

/** The same day number in another month, capped to that month's length. */
export function sameDayIn(month: string, day: string): string {
  return `${month}-${pad(Math.min(Number(day.slice(8, 10)), daysInMonth(month)))}`;
}

/** ISO weekday: 1 = Monday … 7 = Sunday. */
export function weekdayOf(day: string): number {
  const weekday = new Date(`${day}T00:00:00Z`).getUTCDay();
  return weekday === 0 ? 7 : weekday;
}

export const isWeekend = (day: string) => weekdayOf(day) >= 6;

/** The Monday of the week that holds the 1st, and the whole weeks that cover the month. */
export function monthGrid(month: string): { first: string; days: string[] } {
  const first = addDays(`${month}-01`, 1 - weekdayOf(`${month}-01`));
  const lead = weekdayOf(`${month}-01`) - 1;
  const count = 7 * Math.ceil((lead + daysInMonth(month)) / 7);
  return { first, days: Array.from({ length: count }, (_, i) => addDays(first, i)) };
}

export const monthGenitive = [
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
export const monthNominative = [
  'Январь',
  'Февраль',
  'Март',
  'Апрель',
  'Май',
  'Июнь',
  'Июль',
  'Август',
  'Сентябрь',
  'Октябрь',
  'Ноябрь',
  'Декабрь',
];
export const weekdayShort = ['Пн', 'Вт', 'Ср', 'Чт', 'Пт', 'Сб', 'Вс'];
export const weekdayLong = [
  'Понедельник',
  'Вторник',
  'Среда',
  'Четверг',
  'Пятница',
  'Суббота',
  'Воскресенье',
];

const dayNumber = (day: string) => Number(day.slice(8, 10));
const monthIndex = (day: string) => Number(day.slice(5, 7)) - 1;

/** "5 марта" */
export const dayMonth = (day: string) => `${dayNumber(day)} ${monthGenitive[monthIndex(day)]}`;
/** "Пн, 5 марта" */
export const shortWeekdayDay = (day: string) => `${weekdayShort[weekdayOf(day) - 1]}, ${dayMonth(day)}`;
/** "Понедельник, 5 марта" */
export const longWeekdayDay = (day: string) => `${weekdayLong[weekdayOf(day) - 1]}, ${dayMonth(day)}`;
/** "понедельник, 5 марта 2026" */
export const fullDate = (day: string) =>
  `${weekdayLong[weekdayOf(day) - 1].toLowerCase()}, ${dayMonth(day)} ${day.slice(0, 4)}`;
/** "Март 2026" */
export const monthTitle = (month: string) =>
  `${monthNominative[Number(month.slice(5, 7)) - 1]} ${month.slice(0, 4)}`;
/** "март" */
export const monthWord = (month: string) => monthNominative[Number(month.slice(5, 7)) - 1].toLowerCase();
/** "08:05" of a moment, local. */
export const clockTime = (moment: Date) => `${pad(moment.getHours())}:${pad(moment.getMinutes())}`;
