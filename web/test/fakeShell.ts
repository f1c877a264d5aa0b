// A stand-in for the desktop program's bridge object in unit tests: every command is recorded and
// waits until the test answers it; channels hand their messages to the page's handler.
import type { ShellInternals } from '../core/desktop/bridge/types';

export interface FakeCall {
  command: string;
  payload: Record<string, unknown>;
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

export class FakeShell implements ShellInternals {
  readonly calls: FakeCall[] = [];
  private readonly channels = new Map<number, (message: unknown) => void>();
  private nextChannel = 1;
  /** Commands answered at once with this value instead of waiting for the test. */
  readonly answers = new Map<string, unknown>();

  invoke = (command: string, payload: unknown = {}): Promise<unknown> =>
    new Promise((resolve, reject) => {
      this.calls.push({ command, payload: payload as Record<string, unknown>, resolve, reject });
      if (this.answers.has(command)) resolve(this.answers.get(command));
    });

  createChannel = (handler: (message: unknown) => void) => {
    const id = this.nextChannel++;
    this.channels.set(id, handler);
    return Object.freeze({ id });
  };

  /** Calls of one command, in order. */
  of(command: string): FakeCall[] {
    return this.calls.filter((c) => c.command === command);
  }

  /** The last call of a command; fails the test when there is none. */
  last(command: string): FakeCall {
    const found = this.of(command);
    if (found.length === 0) throw new Error(`${command} was not called`);
    return found[found.length - 1];
  }

  /** Sends a message on the channel that a call passed in its payload under `field`. */
  send(call: FakeCall, field: string, message: unknown) {
    const channel = call.payload[field] as { id?: number } | undefined;
    const handler = channel?.id === undefined ? undefined : this.channels.get(channel.id);
    if (!handler) throw new Error(`no channel in ${call.command}.${field}`);
    handler(message);
  }

  install() {
    Object.defineProperty(window, '__SHELL_INTERNALS__', { value: this, configurable: true, writable: true });
    return this;
  }

  static remove() {
    delete window.__SHELL_INTERNALS__;
    delete window.__SHELL__;
  }
}
