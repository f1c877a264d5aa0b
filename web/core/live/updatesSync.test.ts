import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeSession } from '../../test/liveFakes';
import { deferred, fakeChannel, fakeUpdatesApi, update } from '../../test/updatesFakes';
import { ApiError } from '../api/errors';
import type { Difference, UpdatesBatch } from './liveTypes';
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

function startStream({ pts = null as number | null, session = fakeSession() } = {}) {
  if (pts !== null) localStorage.setItem('velmo.chat.pts.u1:c1', String(pts));
  const live = fakeChannel();
  const api = fakeUpdatesApi();
  sync = createUpdatesSync({ channel: live.channel, session, api });
  const batches: UpdatesBatch[] = [];
  const resets = vi.fn();
  sync.onUpdates((batch) => batches.push(batch));
  sync.onReset(resets);
  return {
    live,
    api,
    batches,
    resets,
    session,
    start: async () => {
      sync.start();
      await tick();
    },
  };
}

const ptsOf = (batch: UpdatesBatch) => batch.updates.map((u) => u.pts);

describe('binding and the first state', () => {
  it('without a stored number takes the state, adopts its boxes and starts the channel', async () => {
    const stream = startStream();
    stream.api.state.mockResolvedValue({ pts: 40, boxes: { c7: 3 } });
    expect(sync.supported).toBeNull();
    await stream.start();
    expect(stream.live.channel.start).toHaveBeenCalled();
    expect(sync.supported).toBe(true);
    expect(stream.live.cursor()).toBe(40);
    expect(localStorage.getItem('velmo.chat.pts.u1:c1')).toBe('40');
    expect(sync.chatBoxPts('c7')).toBe(3);
    expect(JSON.parse(localStorage.getItem('velmo.chat.boxes.u1:c1')!)).toEqual({ c7: 3 });
    expect(stream.api.difference).not.toHaveBeenCalled();
  });

  it('with a stored number asks for the difference, slice after slice', async () => {
    const stream = startStream({ pts: 4 });
    const slices: Difference[] = [
      { updates: [update(5), update(6)], messages: { m5: {} }, state: { pts: 6 }, slice: true },
      { updates: [update(7)], state: { pts: 9 } },
    ];
    stream.api.difference.mockImplementation(async () => slices.shift()!);
    await stream.start();
    expect(stream.api.difference.mock.calls).toEqual([
      [4, 100_000],
      [6, 100_000],
    ]);
    expect(stream.batches.map(ptsOf)).toEqual([[5, 6], [7]]);
    expect(stream.batches[0].messages).toEqual({ m5: {} });
    expect(localStorage.getItem('velmo.chat.pts.u1:c1')).toBe('9');
  });

  it.each([
    ['garbage', 'abc'],
    ['a negative number', '-3'],
    ['an empty text', ''],
  ])('treats %s as no stored number', async (_case, stored) => {
    localStorage.setItem('velmo.chat.pts.u1:c1', stored);
    const stream = startStream();
    await stream.start();
    expect(stream.api.state).toHaveBeenCalledTimes(1);
  });

  it('drops answers that come for an earlier account and binds the new one to its own number', async () => {
    localStorage.setItem('velmo.chat.pts.u2:c1', '70');
    const stream = startStream({ pts: 4 });
    const late = deferred<Difference>();
    stream.api.difference.mockReturnValueOnce(late.promise);
    await stream.start();

    stream.session.set({ userId: 'u2' });
    await tick();
    expect(stream.api.difference).toHaveBeenLastCalledWith(70, 100_000);
    late.resolve({ updates: [update(5)], state: { pts: 5 } });
    await tick();
    expect(stream.batches).toEqual([]);
    expect(localStorage.getItem('velmo.chat.pts.u1:c1')).toBe('4');
    expect(sync.pts).toBe(70);
  });

  it('is unbound without a token', async () => {
    const session = fakeSession();
    session.set({ token: null });
    const stream = startStream({ session });
    await stream.start();
    expect(stream.api.state).not.toHaveBeenCalled();
  });
});

describe('live updates and gaps', () => {
  it('applies 5 and 6 at number 4, holds 8 and asks for the difference 500 ms later', async () => {
    const stream = startStream({ pts: 4 });
    await stream.start();
    stream.api.difference.mockClear();

    stream.live.push({ event: 'updates', payload: { updates: [update(8), update(5), update(6)] } });
    expect(stream.batches.map(ptsOf)).toEqual([[5, 6]]);
    expect(sync.pts).toBe(6);
    await tick(499);
    expect(stream.api.difference).not.toHaveBeenCalled();

    stream.api.difference.mockResolvedValueOnce({ updates: [update(7)], state: { pts: 7 } });
    await tick(1);
    expect(stream.api.difference).toHaveBeenCalledWith(6, 100_000);
    expect(stream.batches.map(ptsOf)).toEqual([[5, 6], [7], [8]]);
    expect(sync.pts).toBe(8);
  });

  it('asks for nothing when the missing update arrives within 500 ms', async () => {
    const stream = startStream({ pts: 4 });
    await stream.start();
    stream.api.difference.mockClear();
    stream.live.push({ event: 'updates', payload: { updates: [update(5), update(8)] } });
    await tick(300);
    stream.live.push({ event: 'updates', payload: { updates: [update(6), update(7, 'edit', {}, 1)] } });
    await tick(1_000);
    expect(stream.batches.map(ptsOf)).toEqual([[5], [6, 7, 8]]);
    expect(stream.api.difference).not.toHaveBeenCalled();
  });

  it('skips updates it already has and counts updates that occupy several numbers', async () => {
    const stream = startStream({ pts: 10 });
    await stream.start();
    stream.live.push({
      event: 'updates',
      payload: { updates: [update(9), update(10), update(13, 'read', {}, 3), update(14)] },
    });
    expect(stream.batches.map(ptsOf)).toEqual([[13, 14]]);
  });

  it('hands out nothing twice when live updates land while a difference is on its way', async () => {
    const stream = startStream({ pts: 2 });
    await stream.start();
    const diff = deferred<Difference>();
    stream.api.difference.mockReturnValueOnce(diff.promise);
    void sync.sync();
    stream.live.push({ event: 'updates', payload: { updates: [update(3), update(4), update(5)] } });
    diff.resolve({ updates: [update(3), update(4)], state: { pts: 4 } });
    await tick();
    expect(stream.batches.map(ptsOf)).toEqual([[3, 4, 5]]);
    expect(sync.pts).toBe(5);
  });

  it('ignores live updates until it has a number, and accepts a frame without a payload object', async () => {
    const stream = startStream();
    const state = deferred<{ pts: number }>();
    stream.api.state.mockReturnValue(state.promise);
    await stream.start();
    stream.live.push({ event: 'updates', payload: { updates: [update(1)] } });
    state.resolve({ pts: 0 });
    await tick();
    expect(stream.batches).toEqual([]);
    stream.live.push({ event: 'updates', updates: [update(1)] });
    expect(stream.batches.map(ptsOf)).toEqual([[1]]);
  });

  it('a too-long difference moves to the server number, drops held updates and resets every consumer', async () => {
    const stream = startStream({ pts: 4 });
    await stream.start();
    stream.api.difference.mockResolvedValueOnce({ tooLong: true, state: { pts: 9_000 }, boxes: { c3: 12 } });
    stream.live.push({ event: 'updates', payload: { updates: [update(8)] } });
    await tick(500);
    expect(stream.resets).toHaveBeenCalledTimes(1);
    expect(sync.pts).toBe(9_000);
    expect(sync.chatBoxPts('c3')).toBe(12);
    stream.live.push({ event: 'updates', payload: { updates: [update(9_001)] } });
    expect(stream.batches.map(ptsOf)).toEqual([[9_001]]);
  });

  it('synchronises on "updates_check", on connecting and on a wake', async () => {
    const stream = startStream({ pts: 4 });
    await stream.start();
    stream.api.difference.mockClear();
    stream.live.push({ event: 'updates_check' });
    await tick();
    stream.live.connect();
    await tick();
    stream.live.wake();
    await tick();
    expect(stream.api.difference).toHaveBeenCalledTimes(3);
  });

  it('logs a failing listener and still feeds the others', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const stream = startStream({ pts: 0 });
    sync.onUpdates(() => {
      throw new Error('boom');
    });
    const after = vi.fn();
    sync.onUpdates(after);
    await stream.start();
    stream.live.push({ event: 'updates', payload: { updates: [update(1)] } });
    expect(after).toHaveBeenCalledTimes(1);
    expect(errors).toHaveBeenCalledWith('chat updates listener error', expect.any(Error));
  });
});

describe('single flight and failures', () => {
  it('shares a running synchronisation; one older than 30 s is replaced and its answer dropped', async () => {
    const stream = startStream({ pts: 4 });
    const hung = deferred<Difference>();
    stream.api.difference.mockReturnValueOnce(hung.promise);
    await stream.start();
    const first = sync.sync();
    expect(sync.sync()).toBe(first);
    await tick(29_999);
    expect(sync.sync()).toBe(first);
    expect(stream.api.difference).toHaveBeenCalledTimes(1);

    await tick(1);
    stream.api.difference.mockResolvedValueOnce({ updates: [update(5)], state: { pts: 5 } });
    await sync.sync();
    expect(stream.api.difference).toHaveBeenCalledTimes(2);
    hung.resolve({ updates: [update(5), update(6)], state: { pts: 6 } });
    await tick();
    expect(stream.batches.map(ptsOf)).toEqual([[5]]);
    expect(sync.pts).toBe(5);
  });

  it('marks the stream unsupported on 404 and retries other failures after 5 s', async () => {
    const stream = startStream({ pts: 4 });
    stream.api.difference.mockRejectedValueOnce(new ApiError(500, 'Ошибка запроса (500)'));
    await stream.start();
    expect(sync.supported).toBeNull();
    await tick(4_999);
    expect(stream.api.difference).toHaveBeenCalledTimes(1);
    stream.api.difference.mockRejectedValueOnce(new ApiError(404, 'Ошибка запроса (404)'));
    await tick(1);
    expect(stream.api.difference).toHaveBeenCalledTimes(2);
    expect(sync.supported).toBe(false);
    await tick(60_000);
    stream.live.push({ event: 'updates_check' });
    await tick();
    expect(stream.api.difference).toHaveBeenCalledTimes(2);
  });
});
