// Opening a chat from a push banner: the worker either posts "velmo-push-open" to a cabinet window
// or opens the chat's address with the account in the query. The banner may belong to another
// account of this browser: that account becomes active first.
import { pageNavigation } from '../auth/pageNavigation';
import { sessionStore } from '../auth/sessionStore';

export interface PushTarget {
  chatId: string;
  account?: string | null;
  company?: string | null;
}

export const chatAddress = (chatId: string) => `/cabinet/chat/view/?id=${encodeURIComponent(chatId)}`;

/** The stored account a push names: user id + ":" + company. */
export function pushAccountKey(target: PushTarget): string | null {
  if (!target.account) return null;
  return `${target.account}:${target.company ?? ''}`;
}

/** Opens the chat for the account the push was sent to; an unknown account is ignored. */
export function openPushTarget(target: PushTarget, openInPlace: (address: string) => void): void {
  const address = chatAddress(target.chatId);
  const key = pushAccountKey(target);
  const active = sessionStore.activeAccountId();
  if (key === null || key === active) {
    openInPlace(address);
    return;
  }
  if (!sessionStore.snapshot().persisted.sessions.some((r) => r.id === key)) return;
  if (sessionStore.setActive(key)) pageNavigation.load(address);
}

/**
 * The address the cabinet was opened with, when a push click opened it: `account` and `company`
 * leave the address; the chat opens for that account when it is not the active one.
 */
export function takePushQuery(openInPlace: (address: string) => void): void {
  const url = new URL(window.location.href);
  const account = url.searchParams.get('account');
  const chatId = url.searchParams.get('id');
  if (!account || !chatId) return;
  const company = url.searchParams.get('company');
  url.searchParams.delete('account');
  url.searchParams.delete('company');
  pageNavigation.replaceAddress(`${url.pathname}${url.search}${url.hash}`);
  const target = { chatId, account, company };
  if (pushAccountKey(target) !== sessionStore.activeAccountId()) openPushTarget(target, openInPlace);
}

/** Listens for the worker's "velmo-push-open" messages; returns the stop. */
export function listenPushOpen(openInPlace: (address: string) => void): () => void {
  if (typeof navigator === 'undefined' || !('serviceWorker' in navigator)) return () => undefined;
  const onMessage = (event: MessageEvent) => {
    const data = event.data as { type?: unknown; chatId?: unknown; account?: unknown; company?: unknown };
    if (!data || data.type !== 'velmo-push-open' || typeof data.chatId !== 'string') return;
    openPushTarget(
      {
        chatId: data.chatId,
        account: typeof data.account === 'string' ? data.account : null,
        company: typeof data.company === 'string' ? data.company : null,
      },
      openInPlace,
    );
  };
  navigator.serviceWorker.addEventListener('message', onMessage);
  return () => navigator.serviceWorker.removeEventListener('message', onMessage);
}
