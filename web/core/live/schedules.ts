// The timing rules of the live channel in one place.

const capMs = 30_000;

/** Wait before WebSocket reconnect number n (from 0): 1 s, 2 s, 4 s, … at most 30 s. */
export function reconnectDelay(n: number): number {
  return Math.min(capMs, 1_000 * 2 ** n);
}

/** A socket not open after this long (n = the reconnect counter) is given up. */
export function openTimeout(n: number): number {
  return Math.min(capMs, 3_000 * 2 ** n);
}

// While long polling, a WebSocket is tried again after 10 s, 30 s, 60 s, 300 s, then every 600 s.
const upgradeSteps = [1, 3, 6, 30, 60];

/** Wait before WebSocket attempt number n (from 0) while long polling runs. */
export function upgradeProbeDelay(n: number): number {
  return Math.min(600_000, upgradeSteps[Math.min(n, upgradeSteps.length - 1)] * 10_000);
}

/** Long-poll error back-off: 1 s doubling up to 30 s. */
export const pollBackoffStartMs = 1_000;
export const pollBackoffMaxMs = capMs;
export const nextPollBackoff = (ms: number) => Math.min(pollBackoffMaxMs, ms * 2);

/** How long the Service API may hold a poll, and how long past that the client waits for it. */
export const pollHoldSeconds = 25;
export const pollCancelMarginMs = 10_000;
/** Pause after a poll whose answer left the stream behind the server's number. */
export const pollCatchUpPauseMs = 1_000;

/** The clock is read every tick; a tick that comes much later than planned means the computer slept. */
export const sleepTickMs = 3_000;
export const sleepGapMs = 5_000;

/** WebSocket keep-alive. */
export const pingEveryMs = 3_000;
export const pingMissedAfterMs = 5_000;
export const missedPingsToClose = 3;
export const probePongWithinMs = 3_000;
