// The support hand-over of this page load runs once, however often the cabinet's view is mounted.
import { openSupportHandoff, type SupportHandoffResult } from '../../auth/supportHandoff';
import { supportSessionParam } from '../../auth/supportHandoff';

let running: Promise<SupportHandoffResult> | null = null;

/** True when this page load carries a hand-over that has not been taken yet. */
export function handoffPending(): boolean {
  return running === null && new URLSearchParams(window.location.search).has(supportSessionParam);
}

export function runSupportHandoff(): Promise<SupportHandoffResult> {
  running ??= openSupportHandoff();
  return running;
}
