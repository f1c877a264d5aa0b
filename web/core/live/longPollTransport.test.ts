import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeServer, jsonResponse, resetBrowser } from '../../test/clientHarness';
import { FakeWebSocket, fakePollApi, fakeSession, installLiveFakes } from '../../test/liveFakes';
import { ApiError } from '../api/errors';
import { updatesApi } from '../api/catalog/updatesApi';
import { createLiveChannel, type LiveChannel } from './liveChannel';
import type { LiveFrame } from './liveTypes';

let channels: LiveChannel[] = [];

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  installLiveFakes();
  // Long polling only: no WebSocket gets in the way.
  localStorage.setItem('velmo-transport', 'http');
  channels = [];
});

afterEach(() => {
  for (const channel of channels) channel.stop();
  resetBrowser();
});

const tick = (ms = 0) => vi.advanceTimersByTimeAsync(ms);

function openTab(cursor: () => number | null = () => null) {
  const api = fakePollApi();
  const channel = createLiveChannel({ session: fakeSession(), api });
  channels.push(channel);
  const frames: LiveFrame[] = [];
  const wakes = vi.fn();
  channel.on((frame) => frames.push(frame));
  channel.onWake(wakes);
  channel.setPollCursor(cursor);
  channel.start();
  return { channel, api, frames, wakes };
}

/** Milliseconds until the next poll is sent. */
async function nextPollAfter(api: ReturnType<typeof fakePollApi>, limit = 120_000, step = 100) {
  const before = api.polls.length;
  for (let waited = step; waited <= limit; waited += step) {
    await tick(step);
    if (api.polls.length > before) return waited;
  }
  return null;
}

describe('long polling', () => {
  it('holds 25 s with the cursor and one session id, and is cancelled 10 s after the hold', async () => {
    let cursor: number | null = null;
    const tab = openTab(() => cursor);
    await tick();
    const first = tab.api.last;
    expect(first.query).toMatchObject({ pts: null, timeout: 25 });
    expect(first.query.session).toMatch(/^[0-9a-f-]{36}$/);

    cursor = 41;
    first.answer({});
    await tick();
    expect(tab.channel).toMatchObject({ connected: true, transport: 'http' });
    const second = tab.api.last;
    expect(second.query).toEqual({ pts: 41, timeout: 25, session: first.query.session });

    await tick(34_900);
    expect(second.aborted).toBe(false);
    await tick(100);
    expect(second.aborted).toBe(true);
    expect(tab.channel.connected).toBe(false);
  });

  it('backs off 1 s doubling to 30 s on failures, and starts again at 1 s after an answer', async () => {
    const tab = openTab();
    await tick();
    const waits: (number | null)[] = [];
    for (let i = 0; i < 7; i++) {
      tab.api.last.fail(new ApiError(502, 'Ошибка запроса (502)'));
      waits.push(await nextPollAfter(tab.api));
    }
    expect(waits).toEqual([1_000, 2_000, 4_000, 8_000, 16_000, 30_000, 30_000]);
    tab.api.last.answer({});
    await tick();
    tab.api.last.fail(new ApiError(0, 'нет связи'));
    expect(await nextPollAfter(tab.api)).toBe(1_000);
  });

  it('after a sleep cancels the held request, polls at once without holding, then runs the wake listeners', async () => {
    const tab = openTab();
    await tick();
    tab.api.last.answer({});
    await tick();
    const held = tab.api.last;
    vi.setSystemTime(Date.now() + 120_000);
    await tick(3_000);
    expect(held.aborted).toBe(true);
    const check = tab.api.last;
    expect(check).not.toBe(held);
    expect(check.query.timeout).toBe(0);
    expect(tab.wakes).not.toHaveBeenCalled();
    check.answer({});
    await tick();
    expect(tab.wakes).toHaveBeenCalledTimes(1);
    expect(tab.api.last.query.timeout).toBe(25);
  });

  it('a sleep during the back-off wait cuts it short', async () => {
    const tab = openTab();
    await tick();
    for (let i = 0; i < 5; i++) {
      tab.api.last.fail(new ApiError(503, 'Ошибка запроса (503)'));
      await nextPollAfter(tab.api);
    }
    tab.api.last.fail(new ApiError(503, 'Ошибка запроса (503)'));
    await tick();
    // Waiting 30 s now; the computer sleeps and wakes.
    vi.setSystemTime(Date.now() + 60_000);
    // The transport reads the clock every 3 s.
    expect(await nextPollAfter(tab.api, 30_000)).toBeLessThanOrEqual(3_000);
    expect(tab.api.last.query.timeout).toBe(0);
  });

  it('turns answers into frames for this tab and the others', async () => {
    // The cursor keeps up with the answers, so no catch-up pause comes between them.
    const tab = openTab(() => 11);
    const follower = createLiveChannel({ session: fakeSession(), api: fakePollApi() });
    channels.push(follower);
    const followerFrames: LiveFrame[] = [];
    follower.on((f) => followerFrames.push(f));
    follower.start();
    await tick();

    const update = { pts: 11, ptsCount: 1, kind: 'message_new', chatId: 'c1' };
    tab.api.last.answer({
      updates: [update],
      messages: { m1: { id: 'm1' } },
      state: { pts: 11, date: 1 },
      events: [{ event: 'typing', payload: { chat_id: 'c1', typing: true } }],
    });
    await tick();
    tab.api.last.answer({ tooLong: true, state: { pts: 500 } });
    await tick();
    tab.api.last.answer({ boxes: { c2: 4 }, state: { pts: 11 } });
    await tick();
    // Updates without a state say nothing about the stream.
    tab.api.last.answer({ updates: [update] });
    await tick();

    expect(tab.frames).toEqual([
      {
        event: 'updates',
        payload: {
          updates: [update],
          messages: { m1: { id: 'm1' } },
          chats: {},
          drafts: {},
          state: { pts: 11, date: 1 },
          boxes: undefined,
        },
      },
      { event: 'typing', payload: { chat_id: 'c1', typing: true } },
      { event: 'updates_check' },
      {
        event: 'updates',
        payload: { updates: [], messages: {}, chats: {}, drafts: {}, state: { pts: 11 }, boxes: { c2: 4 } },
      },
    ]);
    expect(followerFrames).toEqual(JSON.parse(JSON.stringify(tab.frames)));
  });

  it('waits 1 s before the next poll when the stream is still behind the answer', async () => {
    let cursor = 10;
    const tab = openTab(() => cursor);
    await tick();
    tab.api.last.answer({ updates: [{ pts: 13, ptsCount: 1, kind: 'x' }], state: { pts: 13 } });
    expect(await nextPollAfter(tab.api)).toBe(1_000);
    cursor = 13;
    tab.api.last.answer({ updates: [{ pts: 14, ptsCount: 1, kind: 'x' }], state: { pts: 13 } });
    expect(await nextPollAfter(tab.api)).toBe(100);
  });

  it('sends frames through POST with the session and delivers the events of the answer; never a ping', async () => {
    const tab = openTab();
    tab.api.sendEvent.mockResolvedValue({ events: [{ event: 'typing', payload: { chat_id: 'c9' } }] });
    await tick();
    expect(tab.channel.send({ event: 'ping', payload: { id: 1 } })).toBe(false);
    expect(tab.channel.send({ event: 'typing', payload: { chat_id: 'c9', typing: true } })).toBe(true);
    await tick();
    expect(tab.api.sendEvent).toHaveBeenCalledTimes(1);
    expect(tab.api.sendEvent).toHaveBeenCalledWith(tab.api.last.query.session, {
      event: 'typing',
      payload: { chat_id: 'c9', typing: true },
    });
    expect(tab.frames).toEqual([{ event: 'typing', payload: { chat_id: 'c9' } }]);
    expect(FakeWebSocket.instances).toHaveLength(0);
  });
});

describe('updatesApi', () => {
  it.each([
    [
      'poll',
      () => updatesApi.poll({ pts: null, timeout: 25, session: 's1' }),
      'GET',
      '/updates/poll?timeout=25&session=s1',
    ],
    [
      'poll with a cursor',
      () => updatesApi.poll({ pts: 0, timeout: 0, session: 's1' }),
      'GET',
      '/updates/poll?pts=0&timeout=0&session=s1',
    ],
    [
      'sendEvent',
      () => updatesApi.sendEvent('s1', { event: 'typing' }),
      'POST',
      '/updates/events?session=s1',
    ],
    ['state', () => updatesApi.state(), 'GET', '/updates/state'],
    [
      'difference',
      () => updatesApi.difference(7, 100_000),
      'GET',
      '/updates/difference?pts=7&pts_total_limit=100000',
    ],
    [
      'channelDifference',
      () => updatesApi.channelDifference('c1', 3, 100),
      'GET',
      '/updates/channel_difference?chat_id=c1&pts=3&limit=100',
    ],
  ])('%s', async (_name, call, method, path) => {
    vi.useRealTimers();
    const server = fakeServer(() => jsonResponse(200, {}));
    await call();
    expect(server.requests[0]).toMatchObject({ method, path });
  });
});
