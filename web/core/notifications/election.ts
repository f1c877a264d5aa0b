// One tab plays a sound for an event: every tab that wants to play posts its wish on a broadcast
// channel, waits a moment and plays only when no tab vetoed and its own id is the smallest wish.
import { openBroadcast, post, type BroadcastChannelLike } from '../live/browserFacilities';

export const electionDelayMs = 120;
export const electionMemoryMs = 5000;

type ElectionMessage = { t: 'want'; key: string; tab: string } | { t: 'veto'; key: string };

export interface ElectionOptions {
  tabId?: string;
  open?: (name: string) => BroadcastChannelLike | null;
  now?: () => number;
  setTimer?: (run: () => void, ms: number) => unknown;
}

export interface Election {
  /** Runs `play` in exactly one of the tabs that ask for the same key at about the same time. */
  run(key: string, play: () => void): void;
  /** This tab stays silent for the key, and so does every other. */
  veto(key: string): void;
  readonly tabId: string;
}

/** A random tab id in base 36. */
export function newTabId(): string {
  return Math.random().toString(36).slice(2, 12) || '0';
}

export function createElection(channelName: string, options: ElectionOptions = {}): Election {
  const tabId = options.tabId ?? newTabId();
  const now = options.now ?? Date.now;
  const setTimer = options.setTimer ?? ((run: () => void, ms: number) => setTimeout(run, ms));
  const wishes = new Map<string, { tabs: Set<string>; vetoed: boolean; at: number }>();
  let channel: BroadcastChannelLike | null | undefined;

  function forgetOld() {
    const limit = now() - electionMemoryMs;
    for (const [key, record] of wishes) if (record.at < limit) wishes.delete(key);
  }

  function recordOf(key: string) {
    forgetOld();
    let record = wishes.get(key);
    if (!record) {
      record = { tabs: new Set(), vetoed: false, at: now() };
      wishes.set(key, record);
    }
    return record;
  }

  function connect(): BroadcastChannelLike | null {
    if (channel !== undefined) return channel;
    channel = (options.open ?? openBroadcast)(channelName);
    if (channel) {
      channel.onmessage = (event: MessageEvent) => {
        const message = event.data as ElectionMessage | null;
        if (!message || typeof message.key !== 'string') return;
        const record = recordOf(message.key);
        if (message.t === 'veto') record.vetoed = true;
        else if (message.t === 'want' && typeof message.tab === 'string') record.tabs.add(message.tab);
      };
    }
    return channel;
  }

  // Listen from the start: a tab that opened its channel only when it wanted to play would miss the
  // wishes other tabs posted just before, and play as well.
  connect();

  return {
    tabId,
    run(key, play) {
      const open = connect();
      if (!open) {
        play();
        return;
      }
      const record = recordOf(key);
      record.tabs.add(tabId);
      post(open, { t: 'want', key, tab: tabId } satisfies ElectionMessage);
      setTimer(() => {
        const final = wishes.get(key) ?? record;
        if (final.vetoed) return;
        const smallest = [...final.tabs].sort()[0];
        if (smallest === tabId) play();
      }, electionDelayMs);
    },
    veto(key) {
      const open = connect();
      recordOf(key).vetoed = true;
      post(open, { t: 'veto', key } satisfies ElectionMessage);
    },
  };
}
