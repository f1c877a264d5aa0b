import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeSession } from '../../test/liveFakes';
import { fakeChannel, fakeUpdatesApi, update } from '../../test/updatesFakes';
import { ApiError } from '../api/errors';
import type { UpdatesBatch } from './liveTypes';
import { createUpdatesSync, type UpdatesSync } from './updatesSync';

let sync: UpdatesSync;

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
});

afterEach(() => {
  sync?.stop();
  vi.useRealTimers();
  vi.restoreAllMocks();
  localStorage.clear();
});

const tick = (ms = 0) => vi.advanceTimersByTimeAsync(ms);
const storedBoxes = () => JSON.parse(localStorage.getItem('velmo.chat.boxes.u1:c1') ?? 'null');

/** The stream at number 100 with the given chat boxes stored. */
async function startWithBoxes(boxes: Record<string, number> = {}) {
  localStorage.setItem('velmo.chat.pts.u1:c1', '100');
  localStorage.setItem('velmo.chat.boxes.u1:c1', JSON.stringify(boxes));
  const live = fakeChannel();
  const api = fakeUpdatesApi();
  sync = createUpdatesSync({ channel: live.channel, session: fakeSession(), api });
  const batches: UpdatesBatch[] = [];
  const resets = vi.fn();
  sync.onUpdates((batch) => batches.push(batch));
  sync.onReset(resets);
  sync.start();
  await tick();
  const chatCalls = () =>
    api.channelDifference.mock.calls.map(([chat, pts, limit]) => `${chat}@${pts}/${limit}`);
  return { live, api, batches, resets, chatCalls };
}

const chatUpdate = (chatId: string, pts: number, ptsCount = 1) => ({
  pts,
  ptsCount,
  kind: 'message_new',
  chatId,
});

describe('chat boxes', () => {
  it('guesses the number of an unknown chat from its first updates and fills its gap after 500 ms', async () => {
    const stream = await startWithBoxes();
    stream.live.push({
      event: 'chat_updates',
      payload: { chatId: 'c9', updates: [chatUpdate('c9', 21), chatUpdate('c9', 20), chatUpdate('c9', 24)] },
    });
    expect(stream.batches.map((b) => b.updates.map((u) => u.pts))).toEqual([[20, 21]]);
    expect(sync.chatBoxPts('c9')).toBe(21);
    expect(storedBoxes()).toEqual({ c9: 21 });
    await tick(499);
    expect(stream.chatCalls()).toEqual([]);
    await tick(1);
    // Not on screen: a large page.
    expect(stream.chatCalls()).toEqual(['c9@21/1000']);
  });

  it('polls a watched chat at once with limit 100, again after the given timeout, and stops when unwatched', async () => {
    const stream = await startWithBoxes({ c1: 5 });
    stream.api.channelDifference.mockResolvedValueOnce({
      updates: [chatUpdate('c1', 5), chatUpdate('c1', 6)],
      state: { pts: 6 },
      timeout: 2,
    });
    const unwatch = sync.watchChat('c1');
    await tick();
    expect(stream.chatCalls()).toEqual(['c1@5/100']);
    // Only what is above the chat's number is news.
    expect(stream.batches.map((b) => b.updates.map((u) => u.pts))).toEqual([[6]]);
    await tick(1_999);
    expect(stream.chatCalls()).toHaveLength(1);
    stream.api.channelDifference.mockResolvedValueOnce({ state: { pts: 6 } });
    await tick(1);
    expect(stream.chatCalls()).toEqual(['c1@5/100', 'c1@6/100']);
    // No timeout given: poll again after 1 s.
    await tick(1_000);
    expect(stream.chatCalls()).toHaveLength(3);
    unwatch();
    unwatch();
    await tick(120_000);
    expect(stream.chatCalls()).toHaveLength(3);
  });

  it('polls at most the first 10 watched chats that have a number, in the order first watched', async () => {
    const boxes = Object.fromEntries(Array.from({ length: 12 }, (_, i) => [`k${i}`, i]));
    const stream = await startWithBoxes(boxes);
    const unwatch = Array.from({ length: 12 }, (_, i) => sync.watchChat(`k${i}`));
    sync.watchChat('unknown');
    await tick();
    const polled = () => new Set(stream.api.channelDifference.mock.calls.map(([chat]) => chat));
    expect([...polled()].sort()).toEqual(['k0', 'k1', 'k2', 'k3', 'k4', 'k5', 'k6', 'k7', 'k8', 'k9']);
    await tick(120_000);
    expect(polled().has('k10')).toBe(false);

    unwatch[3]();
    await tick();
    expect(polled().has('k10')).toBe(true);
    expect(polled().has('k11')).toBe(false);
  });

  it('a too-long chat difference moves to the server number, shows the chats it sends and resets', async () => {
    const stream = await startWithBoxes({ c1: 5 });
    stream.api.channelDifference.mockResolvedValueOnce({
      tooLong: true,
      state: { pts: 800 },
      chats: { c1: { id: 'c1', title: 'Диспетчерская' } },
    });
    sync.watchChat('c1');
    await tick();
    expect(sync.chatBoxPts('c1')).toBe(800);
    expect(stream.resets).toHaveBeenCalledTimes(1);
    expect(stream.batches).toEqual([
      { updates: [], messages: {}, chats: { c1: { id: 'c1', title: 'Диспетчерская' } }, drafts: {} },
    ]);
  });

  it.each([403, 404])(
    'forgets a chat whose difference answers %i; other failures retry after 5 s',
    async (status) => {
      const stream = await startWithBoxes({ c1: 5, c2: 8 });
      stream.api.channelDifference.mockRejectedValueOnce(new ApiError(503, 'Ошибка запроса (503)'));
      void sync.watchChat('c1');
      await tick(4_999);
      expect(stream.chatCalls()).toEqual(['c1@5/100']);
      stream.api.channelDifference.mockRejectedValueOnce(new ApiError(status, 'нет'));
      await tick(1);
      expect(stream.chatCalls()).toEqual(['c1@5/100', 'c1@5/100']);
      expect(sync.chatBoxPts('c1')).toBeNull();
      expect(storedBoxes()).toEqual({ c2: 8 });
    },
  );

  it('follows box changes of the common stream; a guessed number gives way only to a lower one', async () => {
    const stream = await startWithBoxes({ gone: 3 });
    stream.live.push({ event: 'chat_updates', payload: { chatId: 'g', updates: [chatUpdate('g', 50)] } });
    expect(sync.chatBoxPts('g')).toBe(50);
    stream.live.push({
      event: 'updates',
      payload: {
        updates: [
          update(101, 'chat_box_moved', { chatId: 'g', payload: { pts: 60 } }),
          update(102, 'chat_new', { chatId: 'n', payload: { boxPts: 7 } }),
          update(103, 'chat_deleted', { chatId: 'gone' }),
        ],
      },
    });
    expect(sync.chatBoxPts('g')).toBe(50);
    expect(sync.chatBoxPts('n')).toBe(7);
    expect(sync.chatBoxPts('gone')).toBeNull();
    stream.live.push({
      event: 'updates',
      payload: { updates: [update(104, 'chat_box_moved', { chatId: 'g', payload: { pts: 30 } })] },
    });
    expect(sync.chatBoxPts('g')).toBe(30);
    await tick();
    expect(stream.chatCalls()).toEqual(['g@50/1000', 'n@7/1000', 'g@30/1000']);
    // The answer of the run from 50 did not raise the lowered number.
    expect(sync.chatBoxPts('g')).toBe(30);
  });

  it('reconciles with listed boxes: a chat behind is synchronised, unlisted chats are forgotten', async () => {
    const stream = await startWithBoxes({ a: 5, b: 9, c: 1 });
    stream.live.push({ event: 'updates', payload: { updates: [], boxes: { a: 8, b: 9, d: 2 } } });
    await tick();
    expect(storedBoxes()).toEqual({ a: 5, b: 9, d: 2 });
    expect(stream.chatCalls()).toEqual(['a@5/1000']);
    // A frame without boxes changes nothing.
    stream.live.push({ event: 'updates', payload: { updates: [] } });
    expect(sync.chatBoxPts('d')).toBe(2);
  });
});
