// One tab per account and browser holds the live connection: the holder of an exclusive lock.
import { lockManager, openBroadcast, post, randomId, type BroadcastChannelLike } from './browserFacilities';

export interface TabLeaderEvents {
  onLead(): void;
  onLose(): void;
}

export const leaderName = (key: string) => `velmo-tab-leader:${key}`;

export class TabLeader {
  readonly tabId = randomId('t');
  private active = false;
  private leader = false;
  /** Without locks or broadcast channels every tab leads on its own. */
  private solo = false;
  private channel: BroadcastChannelLike | null = null;
  private waiting: AbortController | null = null;
  private releaseHeld: (() => void) | null = null;
  /** Each lock request has its number; a grant or failure of an older one is stale. */
  private generation = 0;

  constructor(
    private readonly key: string,
    private readonly events: TabLeaderEvents,
  ) {}

  get isLeader(): boolean {
    return this.leader;
  }

  start(): void {
    if (this.active) return;
    this.active = true;
    this.channel = lockManager() ? openBroadcast(leaderName(this.key)) : null;
    if (!this.channel) {
      this.solo = true;
      this.becomeLeader();
      return;
    }
    this.channel.onmessage = (event: MessageEvent) => {
      const data = event.data as { t?: unknown; id?: unknown } | null;
      if (data?.t === 'claimed' && data.id !== this.tabId && this.leader) this.stepDown();
    };
    this.queue(false);
  }

  /** Takes the lock by force (a call is starting in this tab); the old leader steps down on "claimed". */
  claim(): void {
    if (!this.active || this.solo || this.leader) return;
    this.waiting?.abort();
    this.waiting = null;
    this.queue(true);
    post(this.channel, { t: 'claimed', id: this.tabId });
  }

  /** Leaves the election; the lock passes to the next tab in line. */
  stop(): void {
    if (!this.active) return;
    this.active = false;
    this.generation++;
    this.waiting?.abort();
    this.waiting = null;
    this.leader = false;
    this.release();
    if (this.channel) {
      this.channel.onmessage = null;
      this.channel.close();
    }
    this.channel = null;
  }

  private queue(steal: boolean): void {
    const locks = lockManager();
    if (!locks) return;
    const generation = ++this.generation;
    const controller = steal ? null : new AbortController();
    this.waiting = controller;
    const options = steal
      ? { mode: 'exclusive' as const, steal: true }
      : { mode: 'exclusive' as const, signal: controller!.signal };
    locks
      .request(leaderName(this.key), options, () => {
        // A grant for a request this tab has given up is handed straight back.
        if (!this.active || generation !== this.generation) return undefined;
        this.waiting = null;
        return new Promise<void>((resolve) => {
          this.releaseHeld = resolve;
          this.becomeLeader();
        });
      })
      .catch(() => {
        // Cancelled while waiting (ignored), or the lock was taken by another tab's claim.
        if (this.active && generation === this.generation && this.leader) this.stepDown();
      });
  }

  private becomeLeader(): void {
    this.leader = true;
    this.events.onLead();
  }

  private stepDown(): void {
    this.leader = false;
    this.release();
    this.events.onLose();
    if (this.active) this.queue(false);
  }

  private release(): void {
    const release = this.releaseHeld;
    this.releaseHeld = null;
    release?.();
  }
}
