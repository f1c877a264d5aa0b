import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeChannel } from '../../test/updatesFakes';
import { lastSeenText, watchPresence } from './presence';

describe('lastSeenText', () => {
  // Wednesday 15 May 2024, 14:30 local time.
  const now = new Date(2024, 4, 15, 14, 30, 0);
  const at = (...parts: number[]) =>
    new Date(2024, parts[0], parts[1], parts[2] ?? 0, parts[3] ?? 0, parts[4] ?? 0);

  it.each([
    ['nothing', null, 'не в сети'],
    ['an empty text', '', 'не в сети'],
    ['an invalid date', 'вчера', 'не в сети'],
    ['under a minute', at(4, 15, 14, 29, 1), 'был(а) только что'],
    ['a moment in the future', at(4, 15, 14, 31), 'был(а) только что'],
    ['one minute', at(4, 15, 14, 29, 0), 'был(а) 1 мин назад'],
    ['59 minutes', at(4, 15, 13, 31), 'был(а) 59 мин назад'],
    ['earlier today', at(4, 15, 9, 5), 'был(а) в 09:05'],
    ['yesterday', at(4, 14, 23, 59), 'был(а) вчера в 23:59'],
    ['earlier', at(4, 13, 12, 0), 'был(а) 13 мая'],
    ['last year', new Date(2023, 0, 2, 8, 0), 'был(а) 2 янв'],
  ])('%s → %s', (_case, lastSeen, text) => {
    expect(lastSeenText(lastSeen, now)).toBe(text);
  });

  it('reads ISO instants and numbers', () => {
    expect(lastSeenText(new Date(now.getTime() - 5 * 60_000).toISOString(), now)).toBe('был(а) 5 мин назад');
    expect(lastSeenText(now.getTime() - 2 * 60_000, now)).toBe('был(а) 2 мин назад');
  });

  it('is "yesterday" across a month boundary', () => {
    expect(lastSeenText(new Date(2024, 3, 30, 22, 0), new Date(2024, 4, 1, 10, 0))).toBe(
      'был(а) вчера в 22:00',
    );
  });
});

describe('watchPresence', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('asks for the shown people now and every 30 s, and applies their live changes only', async () => {
    const live = fakeChannel();
    const fetch = vi.fn(async (ids: readonly string[]) =>
      Object.fromEntries(ids.map((id) => [id, { online: false, lastSeen: '2024-05-15T10:00:00Z' }])),
    );
    const watch = watchPresence(['7', 8, '7'], { channel: live.channel, fetch });
    await vi.advanceTimersByTimeAsync(0);
    expect(live.channel.start).toHaveBeenCalled();
    expect(fetch).toHaveBeenCalledWith(['7', '8']);
    expect(watch.store.getState().presence['7']).toEqual({ online: false, lastSeen: '2024-05-15T10:00:00Z' });

    live.push({ event: 'presence_update', payload: { user_id: 7, online: true } });
    live.push({ event: 'presence_update', userId: '8', is_online: false, lastSeen: '2024-05-15T11:00:00Z' });
    live.push({ event: 'presence_update', payload: { user_id: 9, online: true } });
    expect(watch.store.getState().presence).toEqual({
      '7': { online: true, lastSeen: '2024-05-15T10:00:00Z' },
      '8': { online: false, lastSeen: '2024-05-15T11:00:00Z' },
    });

    await vi.advanceTimersByTimeAsync(29_999);
    expect(fetch).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(fetch).toHaveBeenCalledTimes(2);

    fetch.mockRejectedValueOnce(new Error('offline'));
    await vi.advanceTimersByTimeAsync(30_000);
    expect(watch.store.getState().presence['8']).toEqual({ online: false, lastSeen: '2024-05-15T10:00:00Z' });

    watch.stop();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(fetch).toHaveBeenCalledTimes(3);
  });
});
