// Month and weekday names in Russian and the short day labels built from them.
import { weekdayOf } from './calendarDays';

/** Nominative month names, lower case: "январь". */
export const monthNames = [
  'январь',
  'февраль',
  'март',
  'апрель',
  'май',
  'июнь',
  'июль',
  'август',
  'сентябрь',
  'октябрь',
  'ноябрь',
  'декабрь',
] as const;
/** "в январе" … for hints about the current month. */
export const monthNamesIn = [
  'январе',
  'феврале',
  'марте',
  'апреле',
  'мае',
  'июне',
  'июле',
  'августе',
  'сентябре',
  'октябре',
  'ноябре',
  'декабре',
] as const;
export const monthShortNames = [
  'янв',
  'фев',
  'мар',
  'апр',
  'май',
  'июн',
  'июл',
  'авг',
  'сен',
  'окт',
  'ноя',
  'дек',
] as const;
/** "5 марта" */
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
] as const;

export const capitalise = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

/** Month names for headings: "Январь". */
export const monthNominative = monthNames.map(capitalise);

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

/** "Март 2026" for a year and a month index 0–11. */
export const monthHeading = (year: number | string, month: number) => `${monthNominative[month]} ${year}`;
/** "Март 2026" for "2026-03". */
export const monthTitle = (month: string) => monthHeading(month.slice(0, 4), monthIndex(month));
/** "март" for "2026-03"; the text itself when it is not a month. */
export const monthName = (month: string): string => monthNames[monthIndex(month)] ?? month;

/** "5 марта" */
export const dayMonth = (day: string) => `${dayNumber(day)} ${monthGenitive[monthIndex(day)]}`;
/** "Пн, 5 марта" */
export const shortWeekdayDay = (day: string) => `${weekdayShort[weekdayOf(day) - 1]}, ${dayMonth(day)}`;
/** "Понедельник, 5 марта" */
export const longWeekdayDay = (day: string) => `${weekdayLong[weekdayOf(day) - 1]}, ${dayMonth(day)}`;
/** "понедельник, 5 марта", for use inside a sentence. */
export const inlineWeekdayDay = (day: string) => longWeekdayDay(day).toLowerCase();
/** "понедельник, 5 марта 2026" */
export const fullDate = (day: string) => `${inlineWeekdayDay(day)} ${day.slice(0, 4)}`;
/** "пн, 5 мар" */
export const compactWeekdayDay = (day: string) =>
  `${weekdayShort[weekdayOf(day) - 1].toLowerCase()}, ${dayNumber(day)} ${monthShortNames[monthIndex(day)]}`;
