// How the work hub reads a visit: its tab, status, description, place and type lines, the month
// choices, and which of the period's records belong to it.
import { pluralForm, countLabel, type PluralForms } from '../../../core/ui/plural';
import type { InspectionRecord } from '../shared/inspectionRecords';
import { planKindOf, periodHeading } from '../shared/maintenanceKinds';
import type { MaintenanceRecord } from '../shared/planRecords';
import type { VisitRow } from '../shared/visitRow';
import { liftWords } from '../shared/words';

export type VisitCategory = 'overdue' | 'planned' | 'done';

export const dayWords: PluralForms = ['день', 'дня', 'дней'];

export function visitCategory(row: Pick<VisitRow, 'state' | 'date'>, today: string): VisitCategory {
  if (row.state === 'done') return 'done';
  return row.date < today ? 'overdue' : 'planned';
}

export function visitStatusText(row: Pick<VisitRow, 'state' | 'date'>, today: string): string {
  if (row.state === 'done') return 'Выполнено';
  if (row.state === 'part') return 'Частично выполнено';
  if (row.date < today) return 'Просрочено';
  if (row.date === today) return 'Сегодня';
  return 'Запланировано';
}

/** The works' own reasons, else the address, else the regime. */
export function visitDescription(row: Pick<VisitRow, 'visit' | 'address'>): string {
  const reasons: string[] = [];
  for (const work of row.visit.works) {
    const reason = (work as { reason?: string | null }).reason?.trim();
    if (reason && !reasons.includes(reason)) reasons.push(reason);
  }
  if (reasons.length > 0) return reasons.join('. ');
  return row.address.trim() || 'Работы по регламенту';
}

const entrancePattern = /подъезд\s*№?\s*(\d+)/i;

/** "Подъезд 2", "Подъезды 1, 2 и 4", nothing: the entrances named in the lift labels. */
export function entrancesText(labels: readonly string[]): string {
  const numbers = [
    ...new Set(
      labels.map((label) => entrancePattern.exec(label)?.[1]).filter((n): n is string => n !== undefined),
    ),
  ]
    .map(Number)
    .sort((a, b) => a - b);
  if (numbers.length === 0) return '';
  if (numbers.length === 1) return `Подъезд ${numbers[0]}`;
  return `Подъезды ${numbers.slice(0, -1).join(', ')} и ${numbers[numbers.length - 1]}`;
}

/** "Подъезды 1 и 2 · 3 лифта" */
export function placeLine(row: Pick<VisitRow, 'lifts'>): string {
  return [entrancesText(row.lifts.map((lift) => lift.label)), countLabel(row.lifts.length, liftWords)]
    .filter(Boolean)
    .join(' · ');
}

/** "ТО-1 ×2 · ТО-3 · Осмотр" */
export function typeLine(row: Pick<VisitRow, 'chips' | 'hasInspection'>): string {
  return [
    ...row.chips.map((chip) => (chip.count > 1 ? `${chip.name} ×${chip.count}` : chip.name)),
    ...(row.hasInspection ? ['Осмотр'] : []),
  ]
    .filter(Boolean)
    .join(' · ');
}

const dayIndex = (day: string) => Date.UTC(+day.slice(0, 4), +day.slice(5, 7) - 1, +day.slice(8, 10)) / 864e5;

/** "Сегодня", "Завтра", "Через 3 дня", "2 дня просрочки". */
export function relativeDay(date: string, today: string): string {
  const n = Math.round(dayIndex(date) - dayIndex(today));
  if (n === 0) return 'Сегодня';
  if (n === 1) return 'Завтра';
  if (n > 1) return `Через ${n} ${pluralForm(n, dayWords)}`;
  return `${-n} ${pluralForm(-n, dayWords)} просрочки`;
}

/** A lift's title in the completion dialog: the building and entrance parts of its place are dropped. */
export function completionLiftTitle(label: string): string {
  const cut = label.indexOf(' · ');
  const place = cut < 0 ? label : label.slice(0, cut);
  const rest = cut < 0 ? '' : label.slice(cut);
  const kept = place
    .split(',')
    .map((part) => part.trim())
    .filter((part) => part && !/^(корпус|подъезд)(\s|№|$)/i.test(part));
  if (kept.length === 0) return rest ? `Лифт${rest}` : label;
  return kept.join(', ') + rest;
}

const monthIndex = (period: string) => Number(period.slice(0, 4)) * 12 + Number(period.slice(5, 7)) - 1;
const periodAt = (index: number) => `${Math.floor(index / 12)}-${String((index % 12) + 1).padStart(2, '0')}`;

export function shiftPeriod(period: string, n: number): string {
  return periodAt(monthIndex(period) + n);
}

/** The filter's months: the next one, the current one and the 23 before it, newest first. */
export function monthChoices(current: string): { value: string; label: string }[] {
  return Array.from({ length: 25 }, (_, i) => {
    const value = shiftPeriod(current, 1 - i);
    return { value, label: periodHeading(value) };
  });
}

/** The URL's month when it is a real one, else the current month. */
export function chosenMonth(value: string | null, current: string): string {
  if (!value || !/^\d{4}-(0[1-9]|1[0-2])$/.test(value)) return current;
  return value;
}

/** The hub's list: the previous month's unfinished visits and every visit of the chosen month. */
export function hubRows(previous: readonly VisitRow[], chosen: readonly VisitRow[], mine: string | null) {
  return [...previous.filter((row) => row.state !== 'done'), ...chosen].filter(
    (row) => mine === null || row.mechanicId === mine,
  );
}

export function matchesVisit(row: VisitRow, search: string): boolean {
  const q = search.trim().toLocaleLowerCase('ru');
  if (!q) return true;
  return [row.title, row.address, ...row.lifts.map((lift) => lift.label)].some((text) =>
    text.toLocaleLowerCase('ru').includes(q),
  );
}

export function byDateThenTitle(a: VisitRow, b: VisitRow): number {
  return a.date.localeCompare(b.date) || a.title.localeCompare(b.title, 'ru');
}

export const emptyTexts: Record<VisitCategory, string> = {
  overdue: 'Просроченных выездов нет',
  planned: 'Запланированных выездов нет',
  done: 'Выполненных выездов нет',
};

export function recordPeriod(record: Pick<MaintenanceRecord, 'period' | 'date'>): string {
  return record.period || record.date.slice(0, 7);
}

/** The maintenance records the visit made or will make: its lifts' works of the period, kind by kind. */
export function visitRecords(
  row: Pick<VisitRow, 'visit'>,
  period: string,
  records: readonly MaintenanceRecord[],
): MaintenanceRecord[] {
  return records.filter((record) => {
    if (record.status === 'voided' || record.voidedAt) return false;
    if (recordPeriod(record) !== period) return false;
    return row.visit.works.some(
      (work) =>
        work.produces === 'maintenance' &&
        String(work.assetId) === String(record.liftId) &&
        (planKindOf(work.planSlug)?.workType ?? work.planName) === record.workType,
    );
  });
}

/** The inspections of the visit: its lifts' rows of the period or the day, or closed with its records. */
export function visitInspections(
  row: Pick<VisitRow, 'visit' | 'date'>,
  period: string,
  inspections: readonly InspectionRecord[],
  records: readonly MaintenanceRecord[],
): InspectionRecord[] {
  const lifts = new Set(row.visit.works.map((work) => String(work.assetId)));
  const ids = new Set(records.map((record) => String(record.id)));
  return inspections.filter(
    (inspection) =>
      inspection.status !== 'void' &&
      lifts.has(String(inspection.liftId)) &&
      ((inspection.period || inspection.plannedDate.slice(0, 7)) === period ||
        inspection.plannedDate === row.date ||
        (inspection.maintenanceId !== null &&
          inspection.maintenanceId !== undefined &&
          ids.has(String(inspection.maintenanceId)))),
  );
}

const videoPattern = /\.(mp4|mov|webm|m4v)$/i;

export function isVideo(name: string): boolean {
  return videoPattern.test(name.split(/[?#]/)[0]);
}
