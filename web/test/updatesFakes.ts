// A live channel and an update-stream API for unit tests of the update stream.
import { vi } from 'vitest';
import type { LiveChannel } from '../core/live/liveChannel';
import type { Difference, LiveFrame, UpdatesStateAnswer } from '../core/live/liveTypes';

export function fakeChannel() {
  const frames = new Set<(frame: LiveFrame) => void>();
  const connections = new Set<(connected: boolean) => void>();
  const wakes = new Set<() => void>();
  let cursor: () => number | null = () => null;
  const add =
    <T>(set: Set<T>) =>
    (listener: T) => {
      set.add(listener);
      return () => set.delete(listener);
    };
  const channel = {
    on: add(frames),
    onConnection: add(connections),
    onWake: add(wakes),
    start: vi.fn(),
    setPollCursor: (next: () => number | null) => {
      cursor = next;
    },
  } as unknown as LiveChannel;
  return {
    channel,
    push: (frame: LiveFrame) => frames.forEach((l) => l(frame)),
    connect: () => connections.forEach((l) => l(true)),
    wake: () => wakes.forEach((l) => l()),
    cursor: () => cursor(),
  };
}

/** A promise the test settles by hand. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

export function fakeUpdatesApi() {
  return {
    state: vi.fn<() => Promise<UpdatesStateAnswer>>(async () => ({ pts: 0 })),
    difference: vi.fn<(pts: number, limit: number) => Promise<Difference>>(async (pts) => ({
      state: { pts },
    })),
    channelDifference: vi.fn<(chatId: string, pts: number, limit: number) => Promise<Difference>>(
      async (_chat, pts) => ({ state: { pts }, timeout: 30 }),
    ),
  };
}

export const update = (
  pts: number,
  kind = 'message_new',
  extra: Record<string, unknown> = {},
  ptsCount = 1,
) => ({
  pts,
  ptsCount,
  kind,
  chatId: 'c1',
  ...extra,
});
