// The staff back office opens a company's cabinet in support mode by handing a one-time token over
// through local storage and opening "/cabinet/?support_session=1".
import { localStore } from './browserStorage';
import { pageNavigation } from './pageNavigation';
import { sessionStore } from './sessionStore';

export const supportHandoffKey = 'velmo-support-handoff';
export const legacySupportHandoffKey = 'kovrant-support-handoff';
export const supportSessionParam = 'support_session';
/** A hand-over older than this is stale: the cabinet opens as if none had been made. */
export const handoffMaxAgeMs = 60_000;

/**
 * Takes the hand-over token of this page load, if any: the query parameter is removed from the
 * address, and the stored hand-over is removed whether it is used or not.
 */
export function takeSupportHandoff(now: number = Date.now()): string | null {
  const url = new URL(window.location.href);
  const param = url.searchParams.get(supportSessionParam);
  if (param === null) return null;

  let token: string | null = null;
  if (param !== '1') {
    token = param;
  } else {
    const current = localStore.readJson(supportHandoffKey);
    const stored = current !== undefined ? current : localStore.readJson(legacySupportHandoffKey);
    localStore.remove(supportHandoffKey);
    localStore.remove(legacySupportHandoffKey);
    if (typeof stored === 'object' && stored !== null) {
      const { token: value, at } = stored as { token?: unknown; at?: unknown };
      if (typeof value === 'string' && value && typeof at === 'number' && now - at <= handoffMaxAgeMs) {
        token = value;
      }
    }
  }

  url.searchParams.delete(supportSessionParam);
  pageNavigation.replaceAddress(`${url.pathname}${url.search}${url.hash}`);
  return token || null;
}

export type SupportHandoffResult = 'none' | 'entered' | 'failed';

/**
 * Opens the support mode when this page load carries a hand-over: "none" without one (or with a
 * stale one), "failed" when the Service API refuses its token.
 */
export async function openSupportHandoff(now: number = Date.now()): Promise<SupportHandoffResult> {
  const token = takeSupportHandoff(now);
  if (token === null) return 'none';
  return (await sessionStore.enterImpersonation(token)) ? 'entered' : 'failed';
}
