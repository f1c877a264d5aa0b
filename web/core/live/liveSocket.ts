import { apiOrigin } from '../api/apiUrl';
import { KeepAlive } from './keepAlive';
import { isFrame, frameFields, type LiveFrame } from './liveTypes';

/** "/ws" at the API origin (the page's own when the setting is empty), with the ws/wss scheme. */
export function liveSocketUrl(): string {
  const origin = apiOrigin || window.location.origin;
  return `${origin.replace(/^http/, 'ws')}/ws`;
}

export interface LiveSocketHooks {
  onOpen(socket: LiveSocket): void;
  onFrame(socket: LiveSocket, frame: LiveFrame): void;
  /** Once per socket; `opened` tells whether it ever opened. */
  onClose(socket: LiveSocket, opened: boolean): void;
  /** A probe ping after a sleep was answered. */
  onWake(socket: LiveSocket): void;
}

/** One WebSocket to the Service API with its open time-out and keep-alive. */
export class LiveSocket {
  private ws: WebSocket | null = null;
  private opened = false;
  private done = false;
  private openTimer: ReturnType<typeof setTimeout> | null = null;
  private readonly keepAlive: KeepAlive;

  constructor(
    url: string,
    token: string,
    openTimeoutMs: number,
    private readonly hooks: LiveSocketHooks,
  ) {
    this.keepAlive = new KeepAlive({
      sendPing: (id) => this.send({ event: 'ping', payload: { id } }),
      close: () => this.fail(),
      survivedSleep: () => this.hooks.onWake(this),
    });
    try {
      this.ws = new WebSocket(url, ['bearer', token]);
    } catch {
      // A token that is no valid subprotocol, or a blocked URL: report it like a socket that failed.
      queueMicrotask(() => this.fail());
      return;
    }
    this.openTimer = setTimeout(() => this.fail(), openTimeoutMs);
    this.ws.onopen = () => {
      if (this.done) return;
      this.clearOpenTimer();
      this.opened = true;
      this.keepAlive.start();
      this.hooks.onOpen(this);
    };
    this.ws.onmessage = (event: MessageEvent) => this.receive(event.data);
    this.ws.onclose = () => this.fail();
  }

  get isOpen(): boolean {
    return this.opened && !this.done;
  }

  send(frame: LiveFrame): boolean {
    if (!this.isOpen || !this.ws) return false;
    try {
      this.ws.send(JSON.stringify(frame));
      return true;
    } catch {
      return false;
    }
  }

  /** Closes without reporting: the owner no longer wants this socket. */
  discard(): void {
    if (this.done) return;
    this.done = true;
    this.shutDown();
  }

  /**
   * Gives the socket up and reports it closed at once: a dead connection may take a long time to
   * report its own close.
   */
  fail(): void {
    if (this.done) return;
    this.done = true;
    this.shutDown();
    this.hooks.onClose(this, this.opened);
  }

  private receive(data: unknown): void {
    if (this.done || typeof data !== 'string') return;
    let frame: unknown;
    try {
      frame = JSON.parse(data);
    } catch {
      return;
    }
    if (!isFrame(frame)) return;
    if (frame.event === 'pong') this.keepAlive.pong(frameFields(frame).id);
    else this.hooks.onFrame(this, frame);
  }

  private clearOpenTimer(): void {
    if (this.openTimer !== null) clearTimeout(this.openTimer);
    this.openTimer = null;
  }

  private shutDown(): void {
    this.clearOpenTimer();
    this.keepAlive.stop();
    const ws = this.ws;
    if (!ws) return;
    ws.onopen = null;
    ws.onmessage = null;
    ws.onclose = null;
    try {
      ws.close();
    } catch {
      // already closed
    }
  }
}
