import {
  missedPingsToClose,
  pingEveryMs,
  pingMissedAfterMs,
  probePongWithinMs,
  sleepGapMs,
} from './schedules';

export interface KeepAliveHooks {
  sendPing(id: number): void;
  /** The connection is dead: close it. */
  close(): void;
  /** A probe after a sleep came back: the connection survived the pause. */
  survivedSleep(): void;
}

// Bounds the ids kept while no pong has ever come (a server that never answers pings).
const maxPending = 16;

/**
 * Pings an open socket every 3 s. A socket whose pongs stop is closed; after the computer slept, the
 * next ping is a probe that must be answered within 3 s.
 */
export class KeepAlive {
  private timer: ReturnType<typeof setInterval> | null = null;
  private probeTimer: ReturnType<typeof setTimeout> | null = null;
  private probeId: number | null = null;
  private lastTick = 0;
  private nextId = 0;
  private pongsArrive = false;
  /** Ping id → time sent. */
  private readonly pending = new Map<number, number>();

  constructor(private readonly hooks: KeepAliveHooks) {}

  start(): void {
    if (this.timer !== null) return;
    this.lastTick = Date.now();
    this.timer = setInterval(() => this.tick(), pingEveryMs);
  }

  stop(): void {
    if (this.timer !== null) clearInterval(this.timer);
    if (this.probeTimer !== null) clearTimeout(this.probeTimer);
    this.timer = null;
    this.probeTimer = null;
    this.probeId = null;
    this.pending.clear();
  }

  pong(id: unknown): void {
    this.pongsArrive = true;
    const answered = typeof id === 'number' ? id : Number(id);
    if (!Number.isFinite(answered)) return;
    // Pongs come in order: an answer also settles every older ping.
    for (const sent of [...this.pending.keys()]) if (sent <= answered) this.pending.delete(sent);
    if (this.probeId !== null && answered >= this.probeId) {
      if (this.probeTimer !== null) clearTimeout(this.probeTimer);
      this.probeTimer = null;
      this.probeId = null;
      this.hooks.survivedSleep();
    }
  }

  private tick(): void {
    const now = Date.now();
    const slept = now - this.lastTick > sleepGapMs;
    this.lastTick = now;
    if (this.probeId !== null) return;

    if (slept && this.pongsArrive) {
      // Pings sent before the pause say nothing now; the probe decides.
      this.pending.clear();
      this.probeId = this.ping(now);
      this.probeTimer = setTimeout(() => {
        this.probeTimer = null;
        this.probeId = null;
        this.hooks.close();
      }, probePongWithinMs);
      return;
    }

    if (this.pongsArrive) {
      let missed = 0;
      for (const sentAt of this.pending.values()) if (now - sentAt > pingMissedAfterMs) missed++;
      if (missed >= missedPingsToClose) {
        this.hooks.close();
        return;
      }
    }
    this.ping(now);
  }

  private ping(now: number): number {
    const id = ++this.nextId;
    this.pending.set(id, now);
    if (this.pending.size > maxPending) this.pending.delete(this.pending.keys().next().value!);
    this.hooks.sendPing(id);
    return id;
  }
}
