// The month view's grid of whole weeks.
import { addDays, daysInMonth, weekdayOf } from '../../../core/dates';

/** The Monday of the week that holds the 1st, and the whole weeks that cover the month. */
export function monthGrid(month: string): { first: string; days: string[] } {
  const first = addDays(`${month}-01`, 1 - weekdayOf(`${month}-01`));
  const lead = weekdayOf(`${month}-01`) - 1;
  const count = 7 * Math.ceil((lead + daysInMonth(month)) / 7);
  return { first, days: Array.from({ length: count }, (_, i) => addDays(first, i)) };
}
