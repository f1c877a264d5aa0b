import { sleepGapMs, sleepTickMs } from './schedules';

/**
 * Notices that the computer slept: timers stop during a sleep, so a tick that comes much later than
 * the clock says it should have means the page was paused.
 */
export class SleepWatch {
  private timer: ReturnType<typeof setInterval> | null = null;
  private lastTick = 0;

  constructor(private readonly onSleep: () => void) {}

  get running(): boolean {
    return this.timer !== null;
  }

  start(): void {
    if (this.timer !== null) return;
    this.lastTick = Date.now();
    this.timer = setInterval(() => {
      const now = Date.now();
      const gap = now - this.lastTick;
      this.lastTick = now;
      if (gap > sleepGapMs) this.onSleep();
    }, sleepTickMs);
  }

  stop(): void {
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
  }
}
