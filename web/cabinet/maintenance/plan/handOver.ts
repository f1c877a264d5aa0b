// Handing a visit to another mechanic: one assign per plan month of its works, all or nothing
// reported as done.
import type { AssignBody } from '../shared/maintenanceApi';
import type { VisitRow } from '../shared/visitRow';

export function assignRequests(
  row: Pick<VisitRow, 'visit' | 'objectId'>,
  mechanicId: string,
  boardPeriod: string,
): AssignBody[] {
  const byPeriod = new Map<string, string[]>();
  for (const work of row.visit.works) {
    const lifts = byPeriod.get(work.period) ?? [];
    const id = String(work.assetId);
    if (!lifts.includes(id)) lifts.push(id);
    byPeriod.set(work.period, lifts);
  }
  if (byPeriod.size === 0) return [];
  return [...byPeriod].map(([period, assetIds]) => ({
    objectId: row.objectId,
    mechanicId,
    period: period || boardPeriod,
    assetIds,
  }));
}

/**
 * Sends the requests one after another, on past a failure so the other months still move; answers
 * the failures.
 * The caller reports success only when none failed.
 */
export async function sendAll<T>(
  requests: readonly T[],
  send: (request: T) => Promise<unknown>,
): Promise<unknown[]> {
  const failures: unknown[] = [];
  for (const request of requests) {
    try {
      await send(request);
    } catch (failure) {
      failures.push(failure);
    }
  }
  return failures;
}
