// The page-side contract of the desktop program's bridge object.

export interface ShellInternals {
  /** Sends a command; resolves with its result or rejects with the shell's error text. */
  invoke(command: string, payload?: unknown): Promise<unknown>;
  /** A channel to put into a payload; the handler gets the native side's messages in order. */
  createChannel?(handler: (message: unknown) => void): unknown;
  metadata?: { currentWindow?: { label?: string }; currentWebview?: { label?: string } };
}

declare global {
  interface Window {
    __SHELL_INTERNALS__?: ShellInternals;
    __SHELL__?: unknown;
  }
}

/** What `updater|check` answers when there is something newer. */
export interface UpdateRecord {
  rid: number;
  currentVersion: string;
  version: string;
  date?: string | null;
  body?: string | null;
  rawJson?: unknown;
}

/** Messages on the progress channel of `updater|download_and_install`. */
export type DownloadEvent =
  | { event: 'Started'; data?: { contentLength?: number | null } }
  | { event: 'Progress'; data?: { chunkLength?: number } }
  | { event: 'Finished'; data?: undefined };
