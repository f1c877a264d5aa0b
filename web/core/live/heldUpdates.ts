import type { Keyed, Update, UpdatesBatch } from './liveTypes';

const isObject = (value: unknown): value is Keyed =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/** The updates of a list that can be placed in a stream; anything without usable numbers is skipped. */
export function validUpdates(value: unknown): Update[] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (u): u is Update =>
      isObject(u) &&
      typeof u.pts === 'number' &&
      Number.isFinite(u.pts) &&
      typeof u.ptsCount === 'number' &&
      Number.isFinite(u.ptsCount) &&
      u.ptsCount >= 0,
  );
}

export function keyed(value: unknown): Keyed {
  return isObject(value) ? value : {};
}

export const isEmptyBatch = (b: UpdatesBatch) =>
  b.updates.length === 0 &&
  Object.keys(b.messages).length === 0 &&
  Object.keys(b.chats).length === 0 &&
  Object.keys(b.drafts).length === 0;

/** The updates received ahead of the stream's number, waiting for the gap before them to close. */
export class HeldUpdates {
  private updates: Update[] = [];
  private messages: Keyed = {};
  private chats: Keyed = {};
  private drafts: Keyed = {};

  get size(): number {
    return this.updates.length;
  }

  add(batch: { updates?: unknown; messages?: unknown; chats?: unknown; drafts?: unknown }): void {
    for (const update of validUpdates(batch.updates)) {
      if (!this.updates.some((u) => u.pts === update.pts)) this.updates.push(update);
    }
    this.messages = { ...this.messages, ...keyed(batch.messages) };
    this.chats = { ...this.chats, ...keyed(batch.chats) };
    this.drafts = { ...this.drafts, ...keyed(batch.drafts) };
  }

  clear(): void {
    this.updates = [];
    this.messages = {};
    this.chats = {};
    this.drafts = {};
  }

  /**
   * Takes the updates that continue the stream from `pts`, in order, up to the first gap; updates at
   * or below `pts` are dropped. Null when nothing fits.
   */
  take(pts: number): { batch: UpdatesBatch; pts: number } | null {
    this.updates = this.updates.filter((u) => u.pts > pts).sort((a, b) => a.pts - b.pts);
    const taken: Update[] = [];
    let current = pts;
    while (this.updates.length > 0 && this.updates[0].pts - this.updates[0].ptsCount === current) {
      const next = this.updates.shift()!;
      taken.push(next);
      current = next.pts;
    }
    if (taken.length === 0) return null;
    const batch = { updates: taken, messages: this.messages, chats: this.chats, drafts: this.drafts };
    // Records of updates still held may be needed again when those are applied.
    if (this.updates.length === 0) {
      this.messages = {};
      this.chats = {};
      this.drafts = {};
    }
    return { batch, pts: current };
  }
}
