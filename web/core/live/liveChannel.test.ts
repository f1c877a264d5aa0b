import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  FakeWebSocket,
  fakePollApi,
  fakeSession,
  installLiveFakes,
  type FakeLockManager,
} from '../../test/liveFakes';
import { ApiError } from '../api/errors';
import { createLiveChannel, type LiveChannel } from './liveChannel';
import type { LiveFrame } from './liveTypes';
import { onResourceChanged } from './resourceChanges';

let channels: LiveChannel[] = [];
let locks: FakeLockManager;

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  ({ locks } = installLiveFakes());
  channels = [];
});

afterEach(() => {
  for (const channel of channels) channel.stop();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  localStorage.clear();
});

/** A tab with its channel started; every tab of a test shares the browser's fakes. */
function openTab(session = fakeSession(), api = fakePollApi()) {
  const channel = createLiveChannel({ session, api });
  channels.push(channel);
  const frames: LiveFrame[] = [];
  const wakes = vi.fn();
  const connection: boolean[] = [];
  channel.on((frame) => frames.push(frame));
  channel.onWake(wakes);
  channel.onConnection((connected) => connection.push(connected));
  channel.start();
  return { channel, session, api, frames, wakes, connection };
}

const tick = (ms = 0) => vi.advanceTimersByTimeAsync(ms);

/** Moves the clock as a sleeping computer does: time passes, timers do not fire. */
function sleepFor(ms: number) {
  vi.setSystemTime(Date.now() + ms);
}

/** Milliseconds until the next WebSocket is created, or null within `limit`. */
async function nextSocketAfter(limit: number, step = 100): Promise<number | null> {
  const before = FakeWebSocket.instances.length;
  for (let waited = step; waited <= limit; waited += step) {
    await tick(step);
    if (FakeWebSocket.instances.length > before) return waited;
  }
  return null;
}

describe('WebSocket transport', () => {
  it('opens "/ws" at the page origin with the bearer subprotocol and delivers frames', async () => {
    const tab = openTab();
    await tick();
    expect(tab.channel.isLeader).toBe(true);
    const socket = FakeWebSocket.last;
    expect(socket.url).toBe(`${window.location.origin.replace(/^http/, 'ws')}/ws`);
    expect(socket.protocols).toEqual(['bearer', 'tok-1']);
    expect(tab.channel.connected).toBe(false);

    socket.accept();
    expect(tab.channel).toMatchObject({ connected: true, transport: 'ws' });
    expect(tab.connection).toEqual([true]);

    socket.push('not json {');
    socket.push({ event: 'pong', payload: { id: 1 } });
    socket.push({ event: 'resource_changed', payload: { resource: 'tickets' } });
    expect(tab.frames).toEqual([{ event: 'resource_changed', payload: { resource: 'tickets' } }]);

    expect(tab.channel.send({ event: 'typing', payload: { chat_id: 'c', typing: true } })).toBe(true);
    expect(socket.sent).toContainEqual({ event: 'typing', payload: { chat_id: 'c', typing: true } });
  });

  it('logs a failing listener and still calls the others', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const tab = openTab();
    tab.channel.on(() => {
      throw new Error('boom');
    });
    const after = vi.fn();
    tab.channel.on(after);
    await tick();
    FakeWebSocket.last.accept();
    FakeWebSocket.last.push({ event: 'typing', payload: {} });
    expect(after).toHaveBeenCalledTimes(1);
    expect(tab.frames).toHaveLength(1);
    expect(errors).toHaveBeenCalledWith('ws listener error', expect.any(Error));
  });

  it('reconnects a dropped socket after 1 s and stays on WebSocket', async () => {
    const tab = openTab();
    await tick();
    FakeWebSocket.last.accept();
    FakeWebSocket.last.drop();
    expect(tab.channel.connected).toBe(false);
    expect(await nextSocketAfter(5_000)).toBe(1_000);
    FakeWebSocket.last.accept();
    expect(tab.channel.transport).toBe('ws');
    expect(tab.api.poll).not.toHaveBeenCalled();
  });

  it('backs off 1, 2, 4, 8, 16, 30, 30 s and gives up opening after 3, 6, 12 … 30 s without long polling', async () => {
    const api = fakePollApi();
    api.poll.mockRejectedValue(new ApiError(404, 'Ошибка запроса (404)'));
    openTab(fakeSession(), api);
    await tick();
    FakeWebSocket.last.accept();
    FakeWebSocket.last.drop();

    const reconnects: number[] = [];
    const openLimits: number[] = [];
    for (let attempt = 0; attempt < 7; attempt++) {
      reconnects.push((await nextSocketAfter(60_000))!);
      const socket = FakeWebSocket.last;
      // The socket never opens: the client closes it when its open time-out runs out.
      let waited = 0;
      while (!socket.closedByClient) {
        await tick(100);
        waited += 100;
      }
      openLimits.push(waited);
    }
    expect(reconnects).toEqual([1_000, 2_000, 4_000, 8_000, 16_000, 30_000, 30_000]);
    expect(openLimits).toEqual([6_000, 12_000, 24_000, 30_000, 30_000, 30_000, 30_000]);
    expect(api.poll).toHaveBeenCalledTimes(1);
  });

  it('schedules a reconnect instead of a socket while there is no token', async () => {
    const session = fakeSession('u1', 'c1');
    session.set({ token: null });
    openTab(session);
    await tick(5_000);
    expect(FakeWebSocket.instances).toHaveLength(0);
    session.set({ token: 'tok-2' });
    expect(await nextSocketAfter(30_000)).not.toBeNull();
    expect(FakeWebSocket.last.protocols).toEqual(['bearer', 'tok-2']);
  });
});

describe('keep-alive', () => {
  async function openSocket() {
    const tab = openTab();
    await tick();
    const socket = FakeWebSocket.last;
    socket.accept();
    return { tab, socket };
  }

  it('pings every 3 s with a counter and closes after 3 missed pongs, once pongs are known to come', async () => {
    const { socket } = await openSocket();
    await tick(9_000);
    expect(socket.pings()).toEqual([1, 2, 3]);
    // No pong has ever come: missing ones are no reason to close.
    await tick(30_000);
    expect(socket.closedByClient).toBe(false);

    socket.pongAll();
    const answered = socket.pings().length;
    let waited = 0;
    while (!socket.closedByClient && waited < 60_000) {
      await tick(1_000);
      waited += 1_000;
    }
    expect(socket.closedByClient).toBe(true);
    // Pings at +3, +6, +9 and +12 s go unanswered; at +15 s three of them are older than 5 s.
    expect(socket.pings().length - answered).toBe(4);
    expect(waited).toBe(15_000);
    expect(await nextSocketAfter(2_000)).toBe(1_000);
  });

  it('after a sleep the next ping is a probe: without its pong in 3 s the socket is replaced', async () => {
    const { tab, socket } = await openSocket();
    await tick(3_000);
    socket.pongAll();
    sleepFor(60_000);
    await tick(3_000);
    const probe = socket.pings().at(-1);
    await tick(2_900);
    expect(socket.closedByClient).toBe(false);
    await tick(100);
    expect(socket.closedByClient).toBe(true);
    expect(tab.channel.connected).toBe(false);
    expect(probe).toBe(2);
    expect(await nextSocketAfter(2_000)).toBe(1_000);
    expect(tab.wakes).not.toHaveBeenCalled();
  });

  it('a probe answered in time runs the wake listeners here and in the other tabs', async () => {
    const { tab, socket } = await openSocket();
    const follower = openTab();
    await tick(3_000);
    socket.pongAll();
    sleepFor(60_000);
    await tick(3_000);
    expect(tab.wakes).not.toHaveBeenCalled();
    // The follower slept too and may have noticed on its own; the leader's "wake" comes on top.
    const followerWakes = follower.wakes.mock.calls.length;
    socket.pongAll();
    await tick();
    expect(tab.wakes).toHaveBeenCalledTimes(1);
    expect(follower.wakes).toHaveBeenCalledTimes(followerWakes + 1);
    expect(socket.closedByClient).toBe(false);
  });
});

describe('falling back to long polling and back', () => {
  it('long-polls at once when the socket fails before opening, and receives through it', async () => {
    const tab = openTab();
    await tick();
    FakeWebSocket.last.drop();
    await tick();
    expect(tab.api.poll).toHaveBeenCalledTimes(1);
    tab.api.last.answer({ events: [{ event: 'resource_changed', payload: { resource: 'capabilities' } }] });
    await tick();
    expect(tab.channel).toMatchObject({ connected: true, transport: 'http' });
    expect(tab.frames).toEqual([{ event: 'resource_changed', payload: { resource: 'capabilities' } }]);
  });

  it('tries a WebSocket after 10, 30, 60, 300 s and then every 600 s', async () => {
    const tab = openTab();
    await tick();
    FakeWebSocket.last.drop();
    await tick();
    expect(tab.api.poll).toHaveBeenCalled();

    const gaps: (number | null)[] = [];
    for (let attempt = 0; attempt < 7; attempt++) {
      gaps.push(await nextSocketAfter(700_000, 1_000));
      FakeWebSocket.last.drop();
    }
    expect(gaps).toEqual([10_000, 30_000, 60_000, 300_000, 600_000, 600_000, 600_000]);
    expect(tab.channel.transport).not.toBe('ws');
  });

  it('a probe socket that opens replaces long polling and runs the wake listeners', async () => {
    const tab = openTab();
    await tick();
    FakeWebSocket.last.drop();
    await tick();
    tab.api.last.answer({});
    await tick();
    expect(tab.channel.transport).toBe('http');

    await tick(10_000);
    const probe = FakeWebSocket.last;
    const pollsBefore = tab.api.poll.mock.calls.length;
    probe.accept();
    expect(tab.channel.transport).toBe('ws');
    expect(tab.wakes).toHaveBeenCalledTimes(1);
    expect(tab.api.last.aborted).toBe(true);
    await tick(60_000);
    expect(tab.api.poll.mock.calls.length).toBe(pollsBefore);
  });

  it('never opens a WebSocket when "velmo-transport" is "http"', async () => {
    localStorage.setItem('velmo-transport', 'http');
    const tab = openTab();
    await tick();
    tab.api.last.answer({});
    await tick();
    expect(tab.channel.transport).toBe('http');
    await tick(3_600_000);
    expect(FakeWebSocket.instances).toHaveLength(0);
    expect(tab.api.poll.mock.calls.length).toBeGreaterThan(1);
  });

  it('returns to WebSocket reconnects when the Service API has no long polling (404)', async () => {
    const tab = openTab();
    await tick();
    FakeWebSocket.last.drop();
    await tick();
    tab.api.last.fail(new ApiError(404, 'Ошибка запроса (404)'));
    expect(await nextSocketAfter(5_000)).toBe(1_000);
    FakeWebSocket.last.drop();
    // Long polling stays off for the page.
    expect(await nextSocketAfter(5_000)).toBe(2_000);
    expect(tab.api.poll).toHaveBeenCalledTimes(1);
  });
});

describe('offline and online', () => {
  it('going offline closes the socket; coming online reconnects at once', async () => {
    const tab = openTab();
    await tick();
    FakeWebSocket.last.accept();
    const socket = FakeWebSocket.last;
    window.dispatchEvent(new Event('offline'));
    expect(socket.closedByClient).toBe(true);
    expect(tab.channel.connected).toBe(false);
    await tick(500);
    window.dispatchEvent(new Event('online'));
    expect(FakeWebSocket.instances).toHaveLength(2);
    FakeWebSocket.last.accept();
    expect(tab.channel.connected).toBe(true);
  });

  it('coming online while long polling re-polls without holding and probes a WebSocket at once', async () => {
    localStorage.setItem('velmo-transport', '');
    const tab = openTab();
    await tick();
    FakeWebSocket.last.drop();
    await tick();
    const held = tab.api.last;
    window.dispatchEvent(new Event('online'));
    await tick();
    expect(held.aborted).toBe(true);
    expect(tab.api.last.query.timeout).toBe(0);
    expect(FakeWebSocket.instances).toHaveLength(2);
  });
});

describe('tabs of one account', () => {
  it('hold one socket; the other tab receives its frames and its connection state', async () => {
    const first = openTab();
    const second = openTab();
    await tick();
    expect(FakeWebSocket.instances).toHaveLength(1);
    expect([first.channel.isLeader, second.channel.isLeader]).toEqual([true, false]);

    FakeWebSocket.last.accept();
    await tick();
    expect(second.channel).toMatchObject({ connected: true, transport: 'ws' });
    expect(second.connection).toEqual([true]);

    FakeWebSocket.last.push({ event: 'message_new', payload: { chat_id: 'c1' } });
    await tick();
    expect(first.frames).toEqual([{ event: 'message_new', payload: { chat_id: 'c1' } }]);
    expect(second.frames).toEqual(first.frames);

    expect(second.channel.send({ event: 'typing', payload: { chat_id: 'c1', typing: true } })).toBe(true);
    await tick();
    expect(FakeWebSocket.last.sent).toContainEqual({
      event: 'typing',
      payload: { chat_id: 'c1', typing: true },
    });
  });

  it('a tab opened later learns the connection state by "hello"', async () => {
    openTab();
    await tick();
    FakeWebSocket.last.accept();
    const late = openTab();
    await tick();
    expect(late.channel).toMatchObject({ isLeader: false, connected: true, transport: 'ws' });
  });

  it('closing the leader hands the lock to the other tab, which connects', async () => {
    const first = openTab();
    const second = openTab();
    await tick();
    FakeWebSocket.last.accept();
    await tick();
    const firstSocket = FakeWebSocket.last;

    first.channel.stop();
    await tick();
    expect(firstSocket.closedByClient).toBe(true);
    expect(second.channel.isLeader).toBe(true);
    expect(FakeWebSocket.live()).toHaveLength(1);
    FakeWebSocket.last.accept();
    expect(second.channel).toMatchObject({ connected: true, transport: 'ws' });
  });

  it('claimLeadership takes the lock by force; the old leader steps down and follows', async () => {
    const first = openTab();
    const second = openTab();
    await tick();
    FakeWebSocket.last.accept();
    await tick();

    second.channel.claimLeadership();
    await tick();
    expect(second.channel.isLeader).toBe(true);
    expect(first.channel.isLeader).toBe(false);
    expect(FakeWebSocket.live()).toHaveLength(1);
    FakeWebSocket.last.accept();
    await tick();
    expect(first.channel).toMatchObject({ connected: true, transport: 'ws' });
    FakeWebSocket.last.push({ event: 'call', payload: { chatId: 'c1' } });
    await tick();
    expect(first.frames).toEqual([{ event: 'call', payload: { chatId: 'c1' } }]);
    expect(locks.holderCount('velmo-tab-leader:u1:c1')).toBe(1);
  });

  it('a follower runs its wake listeners after a sleep when the channel is connected', async () => {
    openTab();
    const follower = openTab();
    await tick();
    FakeWebSocket.last.accept();
    await tick(3_000);
    sleepFor(30_000);
    await tick(3_000);
    expect(follower.wakes).toHaveBeenCalledTimes(1);
  });

  it('without the lock manager every tab leads on its own', async () => {
    vi.unstubAllGlobals();
    installLiveFakes({ locks: false });
    const first = openTab();
    const second = openTab();
    await tick();
    expect([first.channel.isLeader, second.channel.isLeader]).toEqual([true, true]);
    expect(FakeWebSocket.instances).toHaveLength(2);
  });

  it('tabs of different accounts do not share a connection', async () => {
    openTab(fakeSession('u1', 'c1'));
    openTab(fakeSession('u1', 'c2'));
    await tick();
    expect(FakeWebSocket.instances).toHaveLength(2);
  });
});

describe('account binding', () => {
  it('signing out disconnects; another account opens its own socket', async () => {
    const tab = openTab();
    await tick();
    const first = FakeWebSocket.last;
    first.accept();
    tab.session.set({ userId: null });
    await tick();
    expect(first.closedByClient).toBe(true);
    expect(tab.channel).toMatchObject({ connected: false, isLeader: false });
    expect(tab.channel.send({ event: 'typing' })).toBe(false);
    await tick(60_000);
    expect(FakeWebSocket.instances).toHaveLength(1);

    tab.session.set({ userId: 'u2', token: 'tok-u2' });
    await tick();
    expect(FakeWebSocket.last.protocols).toEqual(['bearer', 'tok-u2']);
  });

  it('a renewed token does not reopen the socket', async () => {
    const tab = openTab();
    await tick();
    FakeWebSocket.last.accept();
    tab.session.set({ token: 'tok-renewed' });
    await tick(10_000);
    expect(FakeWebSocket.instances).toHaveLength(1);
  });
});

describe('resource changes', () => {
  it('calls the subscriber of a resource for its "resource_changed" events only', async () => {
    const session = fakeSession();
    const channel = createLiveChannel({ session, api: fakePollApi() });
    channels.push(channel);
    const capabilities = vi.fn();
    const off = onResourceChanged('capabilities', capabilities, channel);
    await tick();
    // The subscription started the channel.
    const socket = FakeWebSocket.last;
    socket.accept();
    socket.push({ event: 'resource_changed', payload: { resource: 'tickets' } });
    socket.push({ event: 'resource_changed', payload: { resource: 'capabilities' } });
    socket.push({ event: 'resource_changed', resource: 'capabilities' });
    expect(capabilities).toHaveBeenCalledTimes(2);
    off();
    socket.push({ event: 'resource_changed', payload: { resource: 'capabilities' } });
    expect(capabilities).toHaveBeenCalledTimes(2);
  });
});
