// Closing a visit: the requests (one per plan month of the open works), the key memory that makes a
// repeat after a lost answer replay instead of writing twice, and the result line.
import { NetError, newRequestKey } from '../../../core/api';
import { countLabel, pluralForm } from '../../../core/ui/plural';
import type { VisitRow } from '../shared/visitRow';
import { liftWords } from '../shared/words';

export type InspectionChoice = 'clean' | 'defects' | null;

export interface LiftOutcome {
  choice: InspectionChoice;
  defects: string;
}

export interface VisitLiftBody {
  assetId: string;
  inspection: { hasDefects: boolean; result: string };
}

export interface VisitCompleteBody {
  objectId: string;
  period: string;
  date: string;
  lifts: VisitLiftBody[];
  report: string | null;
  reportMediaUrls?: string[];
}

export const outcomeRequiredText =
  'Укажите результат осмотра каждого выбранного лифта. Для неисправностей нужно описание.';
export const photosFailedText = 'Часть фото не загрузилась — уберите их или добавьте снова.';
export const unknownOutcomeText =
  'Результат предыдущей отправки неизвестен. Обновите список работ перед изменением состава выезда.';
export const nothingClosedText = 'Нет работ для завершения. Обновите список выездов.';
export const completeFailedText = 'Не удалось закрыть выезд. Повторите.';

/** Asset ids in ascending order: numerically when both are numbers. */
export function byAssetId(a: string, b: string): number {
  const na = Number(a);
  const nb = Number(b);
  if (a !== '' && b !== '' && Number.isFinite(na) && Number.isFinite(nb)) return na - nb;
  return a < b ? -1 : a > b ? 1 : 0;
}

/**
 * The requests that close the ticked open lifts: one per plan month among their open works, each with
 * the lifts that have work in it. Null when a lift lacks its inspection result or a defects text.
 */
export function completionRequests(
  row: Pick<VisitRow, 'objectId' | 'date' | 'lifts'>,
  ticked: ReadonlySet<string>,
  outcomes: Readonly<Record<string, LiftOutcome | undefined>>,
  report: string,
  media: readonly string[],
  today: string,
): VisitCompleteBody[] | null {
  const open = row.lifts.filter((lift) => !lift.done && ticked.has(lift.assetId));
  const inspections = new Map<string, VisitLiftBody['inspection']>();
  for (const lift of open) {
    const outcome = outcomes[lift.assetId];
    if (!outcome?.choice) return null;
    const text = outcome.defects.trim();
    if (outcome.choice === 'defects' && !text) return null;
    inspections.set(
      lift.assetId,
      outcome.choice === 'defects'
        ? { hasDefects: true, result: text }
        : { hasDefects: false, result: 'Замечаний нет' },
    );
  }
  const byPeriod = new Map<string, Set<string>>();
  for (const lift of open)
    for (const work of lift.works) {
      if (work.done) continue;
      const lifts = byPeriod.get(work.period) ?? new Set<string>();
      lifts.add(lift.assetId);
      byPeriod.set(work.period, lifts);
    }
  if (byPeriod.size === 0 && open.length > 0)
    byPeriod.set(row.date.slice(0, 7), new Set(open.map((lift) => lift.assetId)));
  const trimmed = report.trim();
  return [...byPeriod.keys()].sort().map((period) => ({
    objectId: row.objectId,
    period,
    date: today,
    lifts: [...byPeriod.get(period)!]
      .sort(byAssetId)
      .map((assetId) => ({ assetId, inspection: inspections.get(assetId)! })),
    report: trimmed || null,
    ...(media.length > 0 ? { reportMediaUrls: [...media] } : {}),
  }));
}

/** Whether the server may have done the send: no answer, a time-out, a throttle or its own failure. */
export function outcomeUnknown(failure: unknown): boolean {
  if (!(failure instanceof NetError)) return true;
  return failure.status === 0 || failure.status === 408 || failure.status === 429 || failure.status >= 500;
}

/**
 * The keys of a visit's sends. The same content gets the same keys, so the server replays what it
 * did; other content is refused while the last send's outcome is unknown. Any answer that says what
 * happened (success or a refusal) lets the next content start afresh.
 */
export function completionMemory(makeKey: () => string = newRequestKey) {
  let last: { body: string; keys: string[] } | null = null;
  return {
    /** The keys for these requests, or null when other content is still unsettled. */
    keysFor(requests: readonly VisitCompleteBody[]): string[] | null {
      const body = JSON.stringify(requests);
      if (last) return last.body === body ? last.keys : null;
      last = { body, keys: requests.map(() => makeKey()) };
      return last.keys;
    },
    /** After a send: forget unless its outcome is unknown. */
    settle(failure: unknown | null): void {
      if (failure === null || !outcomeUnknown(failure)) last = null;
    },
    get pending(): boolean {
      return last !== null;
    },
  };
}

export type CompletionMemory = ReturnType<typeof completionMemory>;

/** The toast after closing: the lifts closed and those the server had no work for. */
export function completionResult(
  requests: readonly VisitCompleteBody[],
  answers: readonly { skipped?: readonly (string | number)[] | null }[],
): { closed: number; text: string } {
  const sent = new Set<string>();
  const closed = new Set<string>();
  requests.forEach((request, i) => {
    const skipped = new Set((answers[i]?.skipped ?? []).map(String));
    for (const lift of request.lifts) {
      sent.add(lift.assetId);
      if (!skipped.has(lift.assetId)) closed.add(lift.assetId);
    }
  });
  const n = closed.size;
  if (n === 0) return { closed: 0, text: nothingClosedText };
  const k = sent.size - n;
  const skippedText = k > 0 ? `. ${k} ${pluralForm(k, liftWords)} без работ в этом месяце` : '';
  return { closed: n, text: `Выезд закрыт: ${countLabel(n, liftWords)}${skippedText}` };
}
