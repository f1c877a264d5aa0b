import { afterEach, describe, expect, it, vi } from 'vitest';
import type { BroadcastChannelLike } from '../live/browserFacilities';
import type { SafeStorage } from '../auth/browserStorage';
import { switchIsOn } from './browserSwitch';
import { chimedMemory, rememberChimed } from './chime';
import { createElection, electionDelayMs } from './election';
import { needsRenewal, pushRenewMs } from './webPush';

/** Channels of one browser: a message posted on one reaches every other of the same name. */
function channelHub() {
  const open: { name: string; channel: BroadcastChannelLike }[] = [];
  return (name: string): BroadcastChannelLike => {
    const channel: BroadcastChannelLike = {
      onmessage: null,
      postMessage(message) {
        for (const other of open)
          if (other.name === name && other.channel !== channel)
            other.channel.onmessage?.(new MessageEvent('message', { data: message }));
      },
      close() {},
    };
    open.push({ name, channel });
    return channel;
  };
}

function memoryStorage(): SafeStorage & { data: Map<string, string> } {
  const data = new Map<string, string>();
  return {
    data,
    get: (key) => data.get(key) ?? null,
    set: (key, value) => (data.set(key, value), true),
    remove: (key) => void data.delete(key),
    readJson: (key) => (data.has(key) ? JSON.parse(data.get(key)!) : undefined),
  };
}

describe('the in-browser switch', () => {
  it.each([
    [null, true],
    ['1', true],
    ['', true],
    ['true', true],
    ['0', false],
  ])('stored %j reads on: %s', (stored, on) => {
    expect(switchIsOn(stored)).toBe(on);
  });
});

describe('one sound across tabs', () => {
  afterEach(() => vi.useRealTimers());

  it('of three tabs that want the same key, only the smallest tab id plays', () => {
    vi.useFakeTimers();
    const open = channelHub();
    const played: string[] = [];
    const tabs = ['m', 'b', 'x'].map((tabId) => createElection('chime', { tabId, open }));
    for (const tab of tabs) tab.run('notification:7', () => played.push(tab.tabId));
    vi.advanceTimersByTime(electionDelayMs);
    expect(played).toEqual(['b']);
  });

  it('a veto from any tab keeps them all silent; other keys still sound', () => {
    vi.useFakeTimers();
    const open = channelHub();
    const played: string[] = [];
    const a = createElection('chime', { tabId: 'a', open });
    const b = createElection('chime', { tabId: 'b', open });
    a.run('k1', () => played.push('a:k1'));
    b.veto('k1');
    b.run('k2', () => played.push('b:k2'));
    vi.advanceTimersByTime(electionDelayMs);
    expect(played).toEqual(['b:k2']);
  });

  it('wishes are forgotten after 5 s, so a later event elects afresh', () => {
    vi.useFakeTimers();
    const open = channelHub();
    const played: string[] = [];
    const a = createElection('chime', { tabId: 'a', open });
    const b = createElection('chime', { tabId: 'b', open });
    a.run('same', () => played.push('a'));
    vi.advanceTimersByTime(6000);
    b.run('same', () => played.push('b'));
    vi.advanceTimersByTime(electionDelayMs);
    expect(played).toEqual(['a', 'b']);
  });

  it('without broadcast channels a tab plays at once', () => {
    const played: string[] = [];
    createElection('chime', { open: () => null }).run('k', () => played.push('now'));
    expect(played).toEqual(['now']);
  });

  it('an id sounds once in this browser, among the last 64', () => {
    const storage = memoryStorage();
    expect(rememberChimed('n1', storage)).toBe(true);
    expect(rememberChimed('n1', storage)).toBe(false);
    for (let i = 0; i < chimedMemory; i += 1) rememberChimed(`x${i}`, storage);
    const kept = JSON.parse(storage.data.get('velmo-notification-chimed')!) as string[];
    expect(kept).toHaveLength(chimedMemory);
    // Pushed out of the memory, the oldest id may sound again.
    expect(rememberChimed('n1', storage)).toBe(true);
  });
});

describe('push subscription renewal', () => {
  const now = 10 * pushRenewMs;
  it.each([
    ['no record', undefined, 'e1', true],
    ['same endpoint, fresh', { endpoint: 'e1', at: now - pushRenewMs + 1 }, 'e1', false],
    ['same endpoint, 12 h old', { endpoint: 'e1', at: now - pushRenewMs }, 'e1', true],
    ['another endpoint', { endpoint: 'e0', at: now }, 'e1', true],
  ])('%s: renew %s', (_, record, endpoint, renew) => {
    expect(needsRenewal(record, endpoint, now)).toBe(renew);
  });
});
