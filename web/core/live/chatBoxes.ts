// Chats with their own sequence (a box): each keeps its number, fills its gaps from
// "/updates/channel_difference", and the open ones are polled.
import type { UpdatesApi } from '../api/catalog/updatesApi';
import { NetError } from '../api/errors';
import { HeldUpdates, isEmptyBatch, keyed, validUpdates } from './heldUpdates';
import type { Boxes, Update, UpdatesBatch } from './liveTypes';
import { WatchList } from './watchList';

export const gapWaitMs = 500;
export const retryAfterMs = 5_000;
/** A synchronisation running longer than this is taken as hung: the next call starts anew. */
export const staleRunMs = 30_000;
export const maxPolledChats = 10;
const watchedLimit = 100;
const unwatchedLimit = 1_000;

interface Run {
  startedAt: number;
  promise: Promise<void>;
}

interface Box {
  pts: number;
  /** A number derived from the first updates seen, not told by the Service API. */
  guess: boolean;
  held: HeldUpdates;
  gapTimer: ReturnType<typeof setTimeout> | null;
  pollTimer: ReturnType<typeof setTimeout> | null;
  retryTimer: ReturnType<typeof setTimeout> | null;
  run: Run | null;
}

export interface ChatBoxesDeps {
  api: Pick<UpdatesApi, 'channelDifference'>;
  emit(batch: UpdatesBatch): void;
  reset(): void;
  save(boxes: Boxes): void;
}

const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

export class ChatBoxes {
  private readonly boxes = new Map<string, Box>();
  private alive = true;

  constructor(
    private readonly deps: ChatBoxesDeps,
    private readonly watched: WatchList,
    stored: Boxes,
  ) {
    for (const [chat, pts] of Object.entries(stored)) this.boxes.set(chat, this.newBox(pts, false));
  }

  /** The binding ended: nothing of this set runs or answers any more. */
  dispose(): void {
    this.alive = false;
    for (const box of this.boxes.values()) this.stopTimers(box);
    this.boxes.clear();
  }

  pts(chatId: string): number | null {
    return this.boxes.get(chatId)?.pts ?? null;
  }

  /** Box changes announced in the common stream. */
  fromStream(updates: readonly Update[]): void {
    for (const update of updates) {
      if (update.chatId === undefined || update.chatId === null) continue;
      const chat = String(update.chatId);
      const payload = keyed(update.payload);
      if (update.kind === 'chat_box_moved') this.setNumber(chat, payload.pts);
      else if (update.kind === 'chat_new') this.setNumber(chat, payload.boxPts);
      else if (update.kind === 'chat_deleted') this.forget(chat);
    }
  }

  /**
   * Brings the boxes in line with the Service API's list: with `adopt` (a fresh state) every listed
   * chat takes the given number; otherwise a chat behind it is synchronised. Unlisted chats are gone.
   */
  reconcile(listed: unknown, adopt: boolean): void {
    if (typeof listed !== 'object' || listed === null || Array.isArray(listed)) return;
    const entries = Object.entries(listed).filter((e): e is [string, number] => finite(e[1]));
    const names = new Set(entries.map(([chat]) => chat));
    for (const chat of [...this.boxes.keys()]) if (!names.has(chat)) this.drop(chat);
    const behind: string[] = [];
    for (const [chat, pts] of entries) {
      const box = this.boxes.get(chat);
      if (!box) {
        this.boxes.set(chat, this.newBox(pts, false));
      } else if (adopt) {
        if (box.pts !== pts) box.run = null;
        box.pts = pts;
        box.guess = false;
      } else if (box.pts < pts) {
        behind.push(chat);
      }
    }
    this.save();
    this.refreshPolling();
    for (const chat of behind) void this.sync(chat);
  }

  /** A "chat_updates" frame: the chat's own updates, applied in order. */
  receive(chatId: string, batch: Partial<Record<keyof UpdatesBatch, unknown>>): void {
    const updates = validUpdates(batch.updates);
    let box = this.boxes.get(chatId);
    if (!box) {
      if (updates.length === 0) return;
      const lowest = Math.min(...updates.map((u) => u.pts - u.ptsCount));
      box = this.newBox(lowest, true);
      this.boxes.set(chatId, box);
      this.save();
      this.refreshPolling();
    }
    box.held.add(batch);
    this.applyHeld(chatId, box);
  }

  /** The chat is shown; returns the function that ends this watch. */
  watch(chatId: string): () => void {
    const unwatch = this.watched.add(chatId);
    this.refreshPolling();
    return () => {
      if (unwatch()) this.refreshPolling();
    };
  }

  /** Polls the chats now in the polled set (at once when they have no poll waiting) and stops the rest. */
  refreshPolling(): void {
    if (!this.alive) return;
    const polled = this.polledChats();
    for (const [chat, box] of this.boxes) {
      if (!polled.has(chat)) {
        if (box.pollTimer !== null) clearTimeout(box.pollTimer);
        box.pollTimer = null;
      } else if (box.pollTimer === null && box.run === null && box.retryTimer === null) {
        void this.sync(chat);
      }
    }
  }

  sync(chatId: string): Promise<void> {
    const box = this.boxes.get(chatId);
    if (!box || !this.alive) return Promise.resolve();
    if (box.run && Date.now() - box.run.startedAt < staleRunMs) return box.run.promise;
    this.clearTimer(box, 'pollTimer');
    this.clearTimer(box, 'retryTimer');
    const run: Run = { startedAt: Date.now(), promise: Promise.resolve() };
    box.run = run;
    const current = () => this.alive && this.boxes.get(chatId) === box && box.run === run;
    run.promise = (async () => {
      try {
        let timeout: unknown;
        for (;;) {
          const limit = this.watched.has(chatId) ? watchedLimit : unwatchedLimit;
          const diff = await this.deps.api.channelDifference(chatId, box.pts, limit);
          if (!current()) return;
          timeout = diff.timeout;
          const statePts = diff.state?.pts;
          if (diff.tooLong) {
            if (finite(statePts)) box.pts = statePts;
            box.guess = false;
            box.held.clear();
            this.save();
            const chats = keyed(diff.chats);
            if (Object.keys(chats).length > 0)
              this.deps.emit({ updates: [], messages: {}, chats, drafts: {} });
            this.deps.reset();
            break;
          }
          const batch: UpdatesBatch = {
            updates: validUpdates(diff.updates).filter((u) => u.pts > box.pts),
            messages: keyed(diff.messages),
            chats: keyed(diff.chats),
            drafts: keyed(diff.drafts),
          };
          if (!isEmptyBatch(batch)) this.deps.emit(batch);
          const last = batch.updates.reduce((top, u) => Math.max(top, u.pts), box.pts);
          box.pts = Math.max(last, finite(statePts) ? statePts : box.pts);
          box.guess = false;
          this.save();
          if (!diff.slice) break;
        }
        this.applyHeld(chatId, box);
        this.schedulePoll(chatId, box, timeout);
      } catch (error) {
        if (!current()) return;
        if (error instanceof NetError && (error.status === 403 || error.status === 404)) {
          this.forget(chatId);
          return;
        }
        box.retryTimer = setTimeout(() => {
          box.retryTimer = null;
          void this.sync(chatId);
        }, retryAfterMs);
      } finally {
        if (box.run === run) box.run = null;
      }
    })();
    return run.promise;
  }

  private polledChats(): Set<string> {
    const polled = new Set<string>();
    for (const chat of this.watched.inOrder()) {
      if (polled.size >= maxPolledChats) break;
      if (this.boxes.has(chat)) polled.add(chat);
    }
    return polled;
  }

  private schedulePoll(chatId: string, box: Box, timeout: unknown): void {
    if (!this.polledChats().has(chatId)) return;
    const seconds = finite(timeout) && timeout >= 0 ? timeout : 1;
    box.pollTimer = setTimeout(() => {
      box.pollTimer = null;
      void this.sync(chatId);
    }, seconds * 1000);
  }

  private applyHeld(chatId: string, box: Box): void {
    const taken = box.held.take(box.pts);
    if (taken) {
      box.pts = taken.pts;
      this.save();
      this.deps.emit(taken.batch);
    }
    if (box.held.size > 0 && box.gapTimer === null) {
      box.gapTimer = setTimeout(() => {
        box.gapTimer = null;
        if (box.held.size > 0 && this.boxes.get(chatId) === box) void this.sync(chatId);
      }, gapWaitMs);
    }
  }

  /** A number told by the stream; a guessed number gives way only to a lower one. */
  private setNumber(chatId: string, value: unknown): void {
    if (!finite(value)) return;
    const box = this.boxes.get(chatId);
    if (!box) {
      this.boxes.set(chatId, this.newBox(value, false));
    } else if (!box.guess || value < box.pts) {
      // A run from the old number would raise the box past updates it never asked for: start anew.
      if (box.pts !== value) box.run = null;
      box.pts = value;
      box.guess = false;
    }
    this.save();
    this.refreshPolling();
    void this.sync(chatId);
  }

  private forget(chatId: string): void {
    if (!this.drop(chatId)) return;
    this.save();
    this.refreshPolling();
  }

  private drop(chatId: string): boolean {
    const box = this.boxes.get(chatId);
    if (!box) return false;
    this.stopTimers(box);
    box.run = null;
    this.boxes.delete(chatId);
    return true;
  }

  private newBox(pts: number, guess: boolean): Box {
    return {
      pts,
      guess,
      held: new HeldUpdates(),
      gapTimer: null,
      pollTimer: null,
      retryTimer: null,
      run: null,
    };
  }

  private clearTimer(box: Box, which: 'gapTimer' | 'pollTimer' | 'retryTimer'): void {
    const timer = box[which];
    if (timer !== null) clearTimeout(timer);
    box[which] = null;
  }

  private stopTimers(box: Box): void {
    this.clearTimer(box, 'gapTimer');
    this.clearTimer(box, 'pollTimer');
    this.clearTimer(box, 'retryTimer');
  }

  private save(): void {
    if (!this.alive) return;
    const boxes: Boxes = {};
    for (const [chat, box] of this.boxes) boxes[chat] = box.pts;
    this.deps.save(boxes);
  }
}
