// The messenger's sequence-numbered update stream: applied in order, gaps filled from
// "/updates/difference", with the per-chat boxes inside.
import { updatesApi, type UpdatesApi } from '../api/catalog/updatesApi';
import { NetError } from '../api/errors';
import { sessionKey } from '../auth/sessionKey';
import { sessionStore } from '../auth/sessionStore';
import { createStore, type ReadableStore } from '../store/createStore';
import { ChatBoxes, gapWaitMs, retryAfterMs, staleRunMs } from './chatBoxes';
import { chatStorage } from './chatStorage';
import { HeldUpdates, isEmptyBatch, keyed, validUpdates } from './heldUpdates';
import { liveChannel, type LiveChannel, type SessionSource } from './liveChannel';
import { frameFields, type Difference, type LiveFrame, type UpdatesBatch } from './liveTypes';
import { WatchList } from './watchList';

export const ptsTotalLimit = 100_000;

export interface UpdatesSyncOptions {
  channel?: LiveChannel;
  session?: SessionSource;
  api?: Pick<UpdatesApi, 'state' | 'difference' | 'channelDifference'>;
}

export interface UpdatesSyncStatus {
  /** Null until known; false when the Service API has no update stream. */
  supported: boolean | null;
}

type BatchListener = (batch: UpdatesBatch) => void;

const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

function callEach<A extends unknown[]>(listeners: Iterable<(...args: A) => void>, args: A) {
  for (const listener of [...listeners]) {
    try {
      listener(...args);
    } catch (error) {
      console.error('chat updates listener error', error);
    }
  }
}

export function createUpdatesSync(options: UpdatesSyncOptions = {}) {
  const channel = options.channel ?? liveChannel;
  const session = options.session ?? sessionStore;
  const api = options.api ?? updatesApi;
  const status = createStore<UpdatesSyncStatus>({ supported: null });
  const batchListeners = new Set<BatchListener>();
  const resetListeners = new Set<() => void>();
  const watched = new WatchList();

  let started = false;
  let detach: (() => void)[] = [];
  /** The account the stream is bound to; null without a user or token. */
  let account: string | null = null;
  /** Grows with every binding: answers for an earlier one are dropped. */
  let binding = 0;
  let pts: number | null = null;
  const held = new HeldUpdates();
  let gapTimer: ReturnType<typeof setTimeout> | null = null;
  let retryTimer: ReturnType<typeof setTimeout> | null = null;
  let run: { startedAt: number; promise: Promise<void> } | null = null;
  let boxes: ChatBoxes | null = null;

  const emit = (batch: UpdatesBatch) => callEach(batchListeners, [batch]);
  const emitReset = () => callEach(resetListeners, []);

  function setPts(next: number) {
    pts = next;
    if (account) chatStorage.writePts(account, next);
  }

  function clearTimers() {
    if (gapTimer !== null) clearTimeout(gapTimer);
    if (retryTimer !== null) clearTimeout(retryTimer);
    gapTimer = null;
    retryTimer = null;
  }

  /** Emits the held updates that now fit; a gap left open is filled from a difference after 500 ms. */
  function applyHeld() {
    if (pts === null) return;
    const taken = held.take(pts);
    if (taken) {
      setPts(taken.pts);
      emit(taken.batch);
      boxes?.fromStream(taken.batch.updates);
    }
    if (held.size > 0 && gapTimer === null) {
      gapTimer = setTimeout(() => {
        gapTimer = null;
        if (held.size > 0) void sync();
      }, gapWaitMs);
    }
  }

  function applyDifference(diff: Difference) {
    // Live updates applied while the difference was on its way are not handed out a second time.
    const from = pts ?? -Infinity;
    const batch: UpdatesBatch = {
      updates: validUpdates(diff.updates).filter((u) => u.pts > from),
      messages: keyed(diff.messages),
      chats: keyed(diff.chats),
      drafts: keyed(diff.drafts),
    };
    if (!isEmptyBatch(batch)) emit(batch);
    boxes?.fromStream(batch.updates);
    const next = diff.state?.pts;
    if (finite(next)) setPts(Math.max(next, pts ?? next));
  }

  function sync(): Promise<void> {
    if (!account || status.getState().supported === false) return Promise.resolve();
    if (run && Date.now() - run.startedAt < staleRunMs) return run.promise;
    if (retryTimer !== null) clearTimeout(retryTimer);
    retryTimer = null;
    const mine = { startedAt: Date.now(), promise: Promise.resolve() };
    run = mine;
    const ownBinding = binding;
    // A run superseded by a newer one (after it hung) or by a new account drops its answers.
    const current = () => binding === ownBinding && run === mine;
    const markSupported = () => {
      if (status.getState().supported !== true) status.setState({ supported: true });
    };
    mine.promise = (async () => {
      try {
        if (pts === null) {
          const answer = await api.state();
          if (!current()) return;
          if (!finite(answer?.pts)) throw new Error('updates state without pts');
          setPts(answer.pts);
          markSupported();
          boxes?.reconcile(answer.boxes, true);
          return;
        }
        let lastBoxes: unknown;
        for (;;) {
          const diff = await api.difference(pts, ptsTotalLimit);
          if (!current()) return;
          markSupported();
          if (diff.tooLong) {
            if (finite(diff.state?.pts)) setPts(diff.state.pts);
            held.clear();
            emitReset();
            boxes?.reconcile(diff.boxes, true);
            return;
          }
          const before: number | null = pts;
          applyDifference(diff);
          if (diff.boxes !== undefined) lastBoxes = diff.boxes;
          // A slice that does not move the number would be asked for forever.
          if (!diff.slice || pts === before) break;
        }
        applyHeld();
        boxes?.reconcile(lastBoxes, false);
      } catch (error) {
        if (!current()) return;
        if (error instanceof NetError && error.status === 404) {
          status.setState({ supported: false });
          return;
        }
        retryTimer = setTimeout(() => {
          retryTimer = null;
          void sync();
        }, retryAfterMs);
      } finally {
        if (run === mine) run = null;
      }
    })();
    return mine.promise;
  }

  function onFrame(frame: LiveFrame) {
    if (!account || status.getState().supported === false) return;
    switch (frame.event) {
      case 'updates': {
        if (pts === null) return;
        const fields = frameFields(frame);
        boxes?.reconcile(fields.boxes, false);
        held.add(fields);
        applyHeld();
        return;
      }
      case 'updates_check':
        void sync();
        return;
      case 'chat_updates': {
        const fields = frameFields(frame);
        const chat = fields.chatId ?? fields.chat_id;
        if (typeof chat === 'string' || typeof chat === 'number') boxes?.receive(String(chat), fields);
        return;
      }
    }
  }

  function unbind() {
    binding++;
    clearTimers();
    held.clear();
    run = null;
    boxes?.dispose();
    boxes = null;
    pts = null;
  }

  function bind() {
    const snapshot = session.snapshot();
    const next =
      snapshot.user && snapshot.accessToken ? sessionKey(snapshot.user.id, snapshot.company) : null;
    if (next === account) return;
    unbind();
    account = next;
    status.setState({ supported: null });
    if (!account) return;
    const bound = account;
    pts = chatStorage.readPts(bound);
    boxes = new ChatBoxes(
      { api, emit, reset: emitReset, save: (b) => chatStorage.writeBoxes(bound, b) },
      watched,
      chatStorage.readBoxes(bound),
    );
    boxes.refreshPolling();
    void sync();
  }

  return {
    /** Idempotent: binds to the active account and starts the live channel. */
    start() {
      if (started) return;
      started = true;
      channel.setPollCursor(() => pts);
      detach = [
        channel.on(onFrame),
        channel.onConnection((connected) => {
          if (connected) void sync();
        }),
        channel.onWake(() => void sync()),
        session.subscribe(bind),
      ];
      bind();
      channel.start();
    },
    stop() {
      if (!started) return;
      started = false;
      for (const off of detach) off();
      detach = [];
      unbind();
      account = null;
    },
    get supported() {
      return status.getState().supported;
    },
    status: status as ReadableStore<UpdatesSyncStatus>,
    /** The stream's current number, or null before the first state. */
    get pts() {
      return pts;
    },
    onUpdates(listener: BatchListener): () => void {
      batchListeners.add(listener);
      return () => {
        batchListeners.delete(listener);
      };
    },
    /** Called when local copies must be reloaded from scratch (the gap was too large to fill). */
    onReset(listener: () => void): () => void {
      resetListeners.add(listener);
      return () => {
        resetListeners.delete(listener);
      };
    },
    /** The chat is on screen: it is polled (at most 10 chats are). Returns the unwatch function. */
    watchChat(chatId: string | number): () => void {
      const chat = String(chatId);
      if (boxes) return boxes.watch(chat);
      const unwatch = watched.add(chat);
      return () => {
        if (unwatch()) boxes?.refreshPolling();
      };
    },
    chatBoxPts(chatId: string | number): number | null {
      return boxes?.pts(String(chatId)) ?? null;
    },
    sync,
  };
}

export type UpdatesSync = ReturnType<typeof createUpdatesSync>;

export const updatesSync: UpdatesSync = createUpdatesSync();
