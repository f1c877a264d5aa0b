// HTTP long polling: the leader's transport where a WebSocket cannot be opened.
import type { UpdatesApi } from '../api/catalog/updatesApi';
import { NetError } from '../api/errors';
import type { LiveFrame, PollAnswer } from './liveTypes';
import {
  nextPollBackoff,
  pollBackoffStartMs,
  pollCancelMarginMs,
  pollCatchUpPauseMs,
  pollHoldSeconds,
} from './schedules';
import { SleepWatch } from './sleepWatch';

export type PollApi = Pick<UpdatesApi, 'poll' | 'sendEvent'>;

export interface LongPollHooks {
  /** The stream's current number, or null. */
  cursor(): number | null;
  deliver(frame: LiveFrame): void;
  up(): void;
  down(): void;
  /** The first answer after a pause came: the connection survived it. */
  wake(): void;
  /** The Service API has no long polling (404). */
  unsupported(): void;
}

/** Turns a poll answer into the frames a WebSocket would have carried. */
export function framesOfAnswer(answer: PollAnswer): LiveFrame[] {
  const frames: LiveFrame[] = [];
  if (answer.tooLong) {
    frames.push({ event: 'updates_check' });
  } else if ((answer.updates?.length || answer.boxes) && answer.state) {
    const { updates = [], messages = {}, chats = {}, drafts = {}, state, boxes } = answer;
    frames.push({ event: 'updates', payload: { updates, messages, chats, drafts, state, boxes } });
  }
  for (const event of answer.events ?? []) {
    if (typeof event === 'object' && event !== null && typeof event.event === 'string') frames.push(event);
  }
  return frames;
}

export class LongPollTransport {
  private active = false;
  /** Each start has its number; a loop of an earlier start ends at its next step. */
  private generation = 0;
  private backoff = pollBackoffStartMs;
  private wakePending = false;
  private request: AbortController | null = null;
  private cancelledForWake = false;
  private cutWait: (() => void) | null = null;
  private readonly sleepWatch = new SleepWatch(() => this.wakeCheck());

  constructor(
    private readonly api: PollApi,
    private readonly session: string,
    private readonly hooks: LongPollHooks,
  ) {}

  get running(): boolean {
    return this.active;
  }

  start(): void {
    if (this.active) return;
    this.active = true;
    this.backoff = pollBackoffStartMs;
    this.wakePending = false;
    this.sleepWatch.start();
    void this.loop(++this.generation);
  }

  stop(): void {
    if (!this.active) return;
    this.active = false;
    this.generation++;
    this.sleepWatch.stop();
    this.request?.abort();
    this.request = null;
    this.cutWait?.();
  }

  /** After a pause (or when the network returns): poll again at once, without holding. */
  wakeCheck(): void {
    if (!this.active) return;
    this.wakePending = true;
    if (this.request) {
      this.cancelledForWake = true;
      this.request.abort();
    } else {
      this.cutWait?.();
    }
  }

  /** Sends a frame through POST; its answer's events are delivered like received frames. */
  send(frame: LiveFrame): boolean {
    if (!this.active || frame.event === 'ping') return false;
    const generation = this.generation;
    this.api.sendEvent(this.session, frame).then(
      (answer) => {
        if (generation !== this.generation) return;
        for (const event of framesOfAnswer({ events: answer?.events })) this.hooks.deliver(event);
      },
      (error: unknown) => console.error('live event not sent', error),
    );
    return true;
  }

  private async loop(generation: number): Promise<void> {
    const current = () => this.active && generation === this.generation;
    while (current()) {
      const afterWake = this.wakePending;
      this.wakePending = false;
      const timeout = afterWake ? 0 : pollHoldSeconds;
      const request = new AbortController();
      this.request = request;
      this.cancelledForWake = false;
      const bound = setTimeout(() => request.abort(), timeout * 1000 + pollCancelMarginMs);

      let answer: PollAnswer | undefined;
      try {
        answer = await this.api.poll(
          { pts: this.hooks.cursor(), timeout, session: this.session },
          request.signal,
        );
      } catch (error) {
        clearTimeout(bound);
        if (!current()) return;
        this.request = null;
        if (this.cancelledForWake) continue;
        if (error instanceof NetError && error.status === 404) {
          this.stop();
          this.hooks.unsupported();
          return;
        }
        this.hooks.down();
        const wait = this.backoff;
        this.backoff = nextPollBackoff(this.backoff);
        await this.pause(wait);
        continue;
      }
      clearTimeout(bound);
      if (!current()) return;
      this.request = null;
      this.backoff = pollBackoffStartMs;
      this.hooks.up();
      for (const frame of framesOfAnswer(answer ?? {})) {
        if (!current()) return;
        this.hooks.deliver(frame);
      }
      if (afterWake) this.hooks.wake();
      const state = answer?.state;
      if (answer?.updates?.length && typeof state?.pts === 'number') {
        const cursor = this.hooks.cursor();
        // The stream is still behind the server: let its difference catch up before asking again.
        if (cursor === null || state.pts > cursor) await this.pause(pollCatchUpPauseMs);
      }
    }
  }

  /** Waits, unless a wake or a stop cuts the wait short. */
  private pause(ms: number): Promise<void> {
    return new Promise<void>((resolve) => {
      const timer = setTimeout(done, ms);
      this.cutWait = done;
      function done() {
        clearTimeout(timer);
        resolve();
      }
    }).then(() => {
      this.cutWait = null;
    });
  }
}
