// The small page-side library over the shell's bridge object: commands, channels for streamed
// results, and native objects held by a resource id. Loaded only by code that runs in the shell.
import type { DownloadEvent, ShellInternals, UpdateRecord } from './types';

function internals(): ShellInternals {
  const bridge = window.__SHELL_INTERNALS__;
  if (!bridge || typeof bridge.invoke !== 'function') throw new Error('the desktop bridge is not available');
  return bridge;
}

/** A stream of messages from one native command back to this page. */
export class Channel<T = unknown> {
  /** The shell's own channel object, which is what travels inside a payload. */
  readonly native: unknown;

  constructor(onMessage: (message: T) => void) {
    const bridge = internals();
    if (typeof bridge.createChannel !== 'function') throw new Error('the desktop bridge has no channels');
    this.native = bridge.createChannel((message) => onMessage(message as T));
  }
}

/** Sends a command to the shell. Channels among the payload's fields are passed as the shell's own. */
export function invoke<T = unknown>(command: string, payload: Record<string, unknown> = {}): Promise<T> {
  let bridge: ShellInternals;
  try {
    bridge = internals();
  } catch (error) {
    return Promise.reject(error);
  }
  const body = Object.fromEntries(
    Object.entries(payload).map(([key, value]) => [key, value instanceof Channel ? value.native : value]),
  );
  return bridge.invoke(command, body) as Promise<T>;
}

/** A native object that lives in the shell until it is closed or the page goes away. */
export class Resource {
  #closed = false;

  constructor(readonly rid: number) {}

  /** Releases the native object; a second call does nothing. */
  async close(): Promise<void> {
    if (this.#closed) return;
    this.#closed = true;
    await invoke('resources|close', { rid: this.rid });
  }
}

/** An update offered by the release feed, held in the shell until closed. */
export class Update extends Resource {
  readonly currentVersion: string;
  readonly version: string;
  readonly date: string | null;
  readonly body: string | null;
  readonly rawJson: unknown;

  constructor(record: UpdateRecord) {
    super(record.rid);
    this.currentVersion = record.currentVersion;
    this.version = record.version;
    this.date = record.date ?? null;
    this.body = record.body ?? null;
    this.rawJson = record.rawJson;
  }

  /** Downloads, verifies and installs the update; progress arrives through `onEvent`. */
  async downloadAndInstall(onEvent: (event: DownloadEvent) => void): Promise<void> {
    await invoke('updater|download_and_install', { rid: this.rid, onEvent: new Channel(onEvent) });
  }
}

/** Asks the release feed; null when there is nothing newer. */
export async function checkForUpdate(): Promise<Update | null> {
  const record = await invoke<UpdateRecord | null>('updater|check');
  return record ? new Update(record) : null;
}

/** The program's own version. */
export function appVersion(): Promise<string> {
  return invoke<string>('app|version');
}

/** Quits and starts the program again; on success the promise never settles. */
export function relaunch(): Promise<void> {
  return invoke<void>('process|restart');
}
