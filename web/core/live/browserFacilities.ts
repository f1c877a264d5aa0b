// The browser facilities the live channel needs, read when used: some browsers and embedded web
// views lack the lock manager or broadcast channels, and tests put fakes in their place.
import { newRequestKey } from '../api/requestKey';

export interface LockOptionsLike {
  mode?: 'exclusive' | 'shared';
  signal?: AbortSignal;
  steal?: boolean;
}

export interface LockManagerLike {
  request(name: string, options: LockOptionsLike, callback: (lock: unknown) => unknown): Promise<unknown>;
}

export interface BroadcastChannelLike {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage(message: unknown): void;
  close(): void;
}

export type BroadcastChannelConstructor = new (name: string) => BroadcastChannelLike;

export function lockManager(): LockManagerLike | null {
  const locks = typeof navigator === 'undefined' ? undefined : (navigator as { locks?: unknown }).locks;
  return locks && typeof (locks as LockManagerLike).request === 'function'
    ? (locks as LockManagerLike)
    : null;
}

export function broadcastChannelClass(): BroadcastChannelConstructor | null {
  const ctor = (globalThis as { BroadcastChannel?: unknown }).BroadcastChannel;
  return typeof ctor === 'function' ? (ctor as BroadcastChannelConstructor) : null;
}

/** Opens a broadcast channel, or nothing when the browser has none or refuses. */
export function openBroadcast(name: string): BroadcastChannelLike | null {
  const Channel = broadcastChannelClass();
  if (!Channel) return null;
  try {
    return new Channel(name);
  } catch {
    return null;
  }
}

/** Posting on a channel that the browser has closed throws; a lost relay message is not fatal. */
export function post(channel: BroadcastChannelLike | null, message: unknown): void {
  try {
    channel?.postMessage(message);
  } catch {
    // the other tabs catch up with the next "conn" or frame
  }
}

/** A random id: a version 4 UUID; only a browser without any random source gets time and digits. */
export function randomId(prefix = 's'): string {
  try {
    return newRequestKey();
  } catch {
    return `${prefix}${Date.now().toString(36)}${Math.random().toString(36).slice(2, 10)}`;
  }
}
