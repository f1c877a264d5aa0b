// The journals' period filter, kept in the URL as `filterPeriod`: "YYYY" for a whole year or "YYYY-m"
// with m the month index 0–11; absent or unreadable means the current year.
import { monthHeading, pad } from '../dates';

export interface JournalPeriod {
  year: number;
  /** 0–11; null for the whole year. */
  month: number | null;
}

export interface PeriodOption {
  value: string;
  label: string;
}

/** The period of a `filterPeriod` value; anything outside 2000 … next year or months 0–11 gives the current year. */
export function parseFilterPeriod(value: string | null | undefined, today: Date = new Date()): JournalPeriod {
  const fallback = { year: today.getFullYear(), month: null };
  const match = /^(\d{4})(?:-(\d{1,2}))?$/.exec((value ?? '').trim());
  if (!match) return fallback;
  const year = Number(match[1]);
  if (year < 2000 || year > today.getFullYear() + 1) return fallback;
  if (match[2] === undefined) return { year, month: null };
  const month = Number(match[2]);
  return month >= 0 && month <= 11 ? { year, month } : { year, month: null };
}

/** The URL value of a period; null for the current year, which needs no parameter. */
export function formatFilterPeriod(period: JournalPeriod, today: Date = new Date()): string | null {
  if (period.month === null) return period.year === today.getFullYear() ? null : String(period.year);
  return `${period.year}-${period.month}`;
}

export function isWholeCurrentYear(period: JournalPeriod, today: Date = new Date()): boolean {
  return period.month === null && period.year === today.getFullYear();
}

/** "YYYY-MM-DD" bounds: 1 January to 31 December, or a month's first and last day. */
export function periodBounds(period: JournalPeriod): { from: string; to: string } {
  if (period.month === null) return { from: `${period.year}-01-01`, to: `${period.year}-12-31` };
  const last = new Date(period.year, period.month + 1, 0).getDate();
  const mm = pad(period.month + 1);
  return { from: `${period.year}-${mm}-01`, to: `${period.year}-${mm}-${pad(last)}` };
}

/** The plan months ("YYYY-MM") a period covers: the current year up to this month, another year all twelve. */
export function periodMonths(period: JournalPeriod, today: Date = new Date()): string[] {
  if (period.month !== null) return [`${period.year}-${pad(period.month + 1)}`];
  const through =
    period.year === today.getFullYear() ? today.getMonth() : period.year < today.getFullYear() ? 11 : -1;
  const months: string[] = [];
  for (let m = 0; m <= through; m += 1) months.push(`${period.year}-${pad(m + 1)}`);
  return months;
}

/** "Март 2026" for a month, "2026" for a year. */
export function periodLabel(period: JournalPeriod): string {
  return period.month === null ? String(period.year) : monthHeading(period.year, period.month);
}

/**
 * The picker's options: years from the current one (the next from July on) down to 9 years back, not
 * before 2000; the selected year is followed by its months, newest first.
 */
export function periodOptions(selected: JournalPeriod, today: Date = new Date()): PeriodOption[] {
  const current = today.getFullYear();
  const newest = today.getMonth() >= 6 ? current + 1 : current;
  const oldest = Math.max(2000, current - 9);
  const options: PeriodOption[] = [];
  for (let year = newest; year >= oldest; year -= 1) {
    if (year !== selected.year) {
      options.push({ value: String(year), label: String(year) });
      continue;
    }
    options.push({ value: String(year), label: `${year}, весь год` });
    const lastMonth = year === current ? today.getMonth() : year > current ? -1 : 11;
    for (let month = lastMonth; month >= 0; month -= 1)
      options.push({ value: `${year}-${month}`, label: periodLabel({ year, month }) });
  }
  return options;
}

/** The filter chips: the period unless it is the whole current year, then the chosen object. */
export function periodChips(
  period: JournalPeriod,
  objectLabel: string | null,
  today: Date = new Date(),
): string[] {
  const chips: string[] = [];
  if (!isWholeCurrentYear(period, today)) chips.push(periodLabel(period));
  if (objectLabel) chips.push(objectLabel);
  return chips;
}
