// What the setup screen derives from the settings, the regime and the pinned mechanics.
import { countLabel, pluralForm } from '../../../core/ui/plural';
import type { ObjectRecord } from '../shared/registry';
import type { PlanSettings, RegimeEntry } from '../shared/planRecords';
import { houseWords, liftWords, workdayWords } from '../shared/words';
import { monthDays, weekdayOf, weekdayShort } from '../../../core/dates';

export type SetupSectionId = 'people' | 'norm' | 'cycles' | 'houses' | 'paper';
export const setupSectionIds: readonly SetupSectionId[] = ['people', 'norm', 'cycles', 'houses', 'paper'];

export function isSetupSection(value: string | null | undefined): value is SetupSectionId {
  return setupSectionIds.includes(value as SetupSectionId);
}

/** "Пн–Пт", "Пн, Ср", "Пн–Ср, Пт": runs of more than two days as a range. */
export function dayListText(workdays: readonly number[]): string {
  const days = [...new Set(workdays)].filter((d) => d >= 1 && d <= 7).sort((a, b) => a - b);
  if (days.length === 0) return 'дни не выбраны';
  const parts: string[] = [];
  let start = 0;
  for (let i = 1; i <= days.length; i++) {
    if (i < days.length && days[i] === days[i - 1] + 1) continue;
    const run = days.slice(start, i);
    if (run.length > 2) parts.push(`${weekdayShort[run[0] - 1]}–${weekdayShort[run[run.length - 1] - 1]}`);
    else parts.push(...run.map((d) => weekdayShort[d - 1]));
    start = i;
  }
  return parts.join(', ');
}

/** Working days of the month: the weekday is chosen and the calendar does not mark the day off. */
export function workingDayCount(
  period: string,
  workdays: readonly number[],
  nonWorking: ReadonlySet<string>,
): number {
  return monthDays(period).filter((day) => workdays.includes(weekdayOf(day)) && !nonWorking.has(day)).length;
}

/** "В марте 21 рабочий день — до 63 лифтов на механика" */
export function normHint(monthIn: string, workdaysInMonth: number, liftsPerDay: number): string {
  const lifts = workdaysInMonth * liftsPerDay;
  return `В ${monthIn} ${workdaysInMonth} ${pluralForm(workdaysInMonth, workdayWords)} — до ${lifts} ${pluralForm(
    lifts,
    ['лифта', 'лифтов', 'лифтов'],
  )} на механика`;
}

export interface CycleGroup {
  objectId: string;
  title: string;
  lifts: RegimeEntry[];
  pending: number;
  /** The shared anchor month (1–12) when all lifts are anchored on one date. */
  month: number | null;
  mixed: boolean;
}

const anchorMonth = (date: string) => Number(date.slice(5, 7));

/** Lifts grouped by object: objects with lifts lacking a cycle first, then the company's order. */
export function cycleGroups(entries: readonly RegimeEntry[], objects: readonly ObjectRecord[]): CycleGroup[] {
  const order = new Map(objects.map((object, index) => [String(object.id), index]));
  const titles = new Map(objects.map((o) => [String(o.id), o.title?.trim() || o.address?.trim() || 'Дом']));
  const groups = new Map<string, RegimeEntry[]>();
  for (const entry of entries) {
    const id = String(entry.objectId);
    const list = groups.get(id);
    if (list) list.push(entry);
    else groups.set(id, [entry]);
  }
  const result = [...groups].map(([objectId, lifts]): CycleGroup => {
    const pending = lifts.filter((lift) => !lift.anchorDate).length;
    const dates = new Set(lifts.filter((lift) => lift.anchorDate).map((lift) => lift.anchorDate as string));
    const mixed = dates.size > 1 || (dates.size > 0 && pending > 0);
    const only = dates.size === 1 && pending === 0 ? [...dates][0] : null;
    return {
      objectId,
      title: titles.get(objectId) ?? 'Дом',
      lifts,
      pending,
      month: only ? anchorMonth(only) : null,
      mixed,
    };
  });
  const rank = (g: CycleGroup) => order.get(g.objectId) ?? Number.MAX_SAFE_INTEGER;
  return result.sort((a, b) => Number(b.pending > 0) - Number(a.pending > 0) || rank(a) - rank(b));
}

/** Lifts whose cycle starts in each calendar month (index 0 = January). */
export function anchorHistogram(entries: readonly RegimeEntry[]): number[] {
  const counts = new Array<number>(12).fill(0);
  for (const entry of entries) if (entry.anchorDate) counts[anchorMonth(entry.anchorDate) - 1] += 1;
  return counts;
}

export const skipLabels: Record<string, string> = {
  noCommissioningDate: 'нет даты ввода в эксплуатацию',
  alreadyAnchored: 'дата уже стоит',
  ownRule: 'у лифта своя дата',
  noAnchor: 'нет даты начала',
};

/** "2 — у лифта своя дата; 1 — нет даты начала" */
export function skipText(skipped: readonly { reason: string }[]): string {
  const counts = new Map<string, number>();
  for (const { reason } of skipped) {
    const label = skipLabels[reason] ?? 'не изменен';
    counts.set(label, (counts.get(label) ?? 0) + 1);
  }
  return [...counts].map(([label, n]) => `${n} — ${label}`).join('; ');
}

export interface SetupSectionState {
  id: SetupSectionId;
  title: string;
  line: string;
  ok: boolean;
  optional?: boolean;
}

export interface SetupFacts {
  signatories: { operation: string | null; maintenance: string | null } | null;
  settings: PlanSettings | null;
  regime: { assets: number; anchored: number } | null;
  /** Objects with lifts that have no pinned mechanic; null until known. */
  housesWithout: number | null;
  canArchive: boolean;
}

export function setupSections(facts: SetupFacts): SetupSectionState[] {
  const named = Boolean(facts.signatories?.operation && facts.signatories?.maintenance);
  const without = facts.regime ? facts.regime.assets - facts.regime.anchored : null;
  const sections: SetupSectionState[] = [
    { id: 'people', title: 'Ответственные лица', line: named ? 'Заполнено' : 'Не заполнено', ok: named },
    {
      id: 'norm',
      title: 'Норма выездов',
      line: facts.settings
        ? `${facts.settings.liftsPerDay} в день · ${dayListText(facts.settings.workdays)}`
        : 'Не загружено',
      ok: facts.settings !== null,
    },
    {
      id: 'cycles',
      title: 'Циклы ТО',
      line:
        without === null
          ? '…'
          : without > 0
            ? `${countLabel(without, liftWords)} без цикла`
            : 'У всех лифтов',
      ok: without === 0,
    },
    {
      id: 'houses',
      title: 'Кто обслуживает',
      line:
        facts.housesWithout === null
          ? '…'
          : facts.housesWithout > 0
            ? `${countLabel(facts.housesWithout, houseWords)} без механика`
            : 'У всех домов',
      ok: facts.housesWithout === 0,
    },
  ];
  if (facts.canArchive)
    sections.push({ id: 'paper', title: 'Прошлые записи', line: 'Необязательно', ok: false, optional: true });
  return sections;
}

/** "Заполнено 3 из 4 разделов" (the optional section is not counted). */
export function filledLine(sections: readonly SetupSectionState[]): string {
  const counted = sections.filter((s) => !s.optional);
  const ok = counted.filter((s) => s.ok).length;
  return `Заполнено ${ok} из ${counted.length} разделов`;
}

/** The months "Составить план" lays out: the current one unless it was laid out already, and the next. */
export function monthsToLayOut(settings: PlanSettings | null, current: string, next: string): string[] {
  const done = settings?.months?.some((m) => m.period === current && m.laidOutAt);
  return done ? [next] : [current, next];
}
