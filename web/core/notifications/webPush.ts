// Web Push for the browser: each signed-in account keeps one subscription at the Service API, renewed
// at most every 12 hours, dropped when the switch goes off and when the account signs out. Inside
// the desktop program there is no Web Push at all (its notices come from open pages).
import { apiFetch } from '../api/apiFetch';
import { apiUrl } from '../api/apiUrl';
import { usersApi } from '../api/catalog/usersApi';
import { localStore, type SafeStorage } from '../auth/browserStorage';
import { sessionStore } from '../auth/sessionStore';
import { registerSignOutHook } from '../auth/signOutHooks';
import type { SessionRecord } from '../auth/sessionTypes';
import { webPushSupported } from '../desktop/webPush';
import { browserNotifyOn } from './browserSwitch';
import { existingCabinetWorker, registerCabinetWorker } from './cabinetWorker';

export const pushRecordsKey = 'velmo-webpush-v1';
export const pushRenewMs = 43_200_000;

export interface PushRecord {
  endpoint: string;
  /** When the subscription was last sent to the Service API, in milliseconds. */
  at: number;
}

export function readPushRecords(storage: SafeStorage = localStore): Record<string, PushRecord> {
  const stored = storage.readJson(pushRecordsKey);
  if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return {};
  const records: Record<string, PushRecord> = {};
  for (const [key, value] of Object.entries(stored as Record<string, unknown>)) {
    const v = value as Partial<PushRecord> | null;
    if (v && typeof v.endpoint === 'string' && typeof v.at === 'number')
      records[key] = { endpoint: v.endpoint, at: v.at };
  }
  return records;
}

function writePushRecord(account: string, record: PushRecord | null, storage: SafeStorage = localStore) {
  const records = readPushRecords(storage);
  if (record) records[account] = record;
  else delete records[account];
  storage.set(pushRecordsKey, JSON.stringify(records));
}

/** Whether a subscription needs to be sent again: none recorded, another endpoint, or an old one. */
export function needsRenewal(record: PushRecord | undefined, endpoint: string, now: number): boolean {
  return !record || record.endpoint !== endpoint || now - record.at >= pushRenewMs;
}

/** Push works here: a browser (not the desktop program), a secure page, workers, push and notices. */
export function pushAvailable(): boolean {
  return (
    webPushSupported() &&
    typeof window !== 'undefined' &&
    window.isSecureContext &&
    typeof ServiceWorkerRegistration !== 'undefined' &&
    'showNotification' in ServiceWorkerRegistration.prototype
  );
}

function base64UrlBytes(text: string): Uint8Array<ArrayBuffer> {
  const base64 = text
    .replace(/-/g, '+')
    .replace(/_/g, '/')
    .padEnd(Math.ceil(text.length / 4) * 4, '=');
  const binary = atob(base64);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function sameKey(a: ArrayBuffer | null | undefined, b: Uint8Array): boolean {
  if (!a) return false;
  const left = new Uint8Array(a);
  return left.length === b.length && left.every((byte, i) => byte === b[i]);
}

let syncing: Promise<void> = Promise.resolve();

/** Brings the account's subscription in line with the permission and the switch; failures are ignored. */
export function syncWebPush(account: string): Promise<void> {
  // One sync at a time: a switch flipped twice quickly must not race its own subscription.
  syncing = syncing.then(() => syncOnce(account).catch(() => undefined));
  return syncing;
}

async function syncOnce(account: string): Promise<void> {
  if (!pushAvailable()) return;
  const registration = await registerCabinetWorker();
  if (!registration) return;
  const record = readPushRecords()[account];
  if (Notification.permission !== 'granted' || !browserNotifyOn()) {
    if (!record) return;
    const current = await registration.pushManager.getSubscription().catch(() => null);
    await usersApi.webPushUnsubscribe(current?.endpoint ?? record.endpoint).catch(() => undefined);
    writePushRecord(account, null);
    return;
  }
  let key: Uint8Array<ArrayBuffer>;
  try {
    key = base64UrlBytes((await usersApi.webPushKey()).publicKey);
  } catch {
    return;
  }
  let subscription = await registration.pushManager.getSubscription();
  if (subscription && !sameKey(subscription.options.applicationServerKey, key)) {
    await subscription.unsubscribe().catch(() => false);
    subscription = null;
  }
  if (subscription && !needsRenewal(record, subscription.endpoint, Date.now())) return;
  subscription ??= await registration.pushManager.subscribe({
    userVisibleOnly: true,
    applicationServerKey: key,
  });
  const keys = subscription.toJSON().keys ?? {};
  await usersApi.webPushSubscribe({ endpoint: subscription.endpoint, keys, notifications_enabled: true });
  writePushRecord(account, { endpoint: subscription.endpoint, at: Date.now() });
}

/** DELETE with a signed-out account's own token, renewed once on a 401; kept alive through unload. */
async function unsubscribeAs(record: SessionRecord, endpoint: string): Promise<void> {
  const send = (token: string) =>
    apiFetch(apiUrl('/users/me/web-push-subscription'), {
      method: 'DELETE',
      keepalive: true,
      headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ endpoint }),
    });
  const first = await send(record.accessToken);
  if (first.status !== 401 || !record.refreshToken) return;
  const renewed = await apiFetch(apiUrl('/auth/refresh'), {
    method: 'POST',
    keepalive: true,
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ refresh_token: record.refreshToken }),
  });
  if (!renewed.ok) return;
  const body = (await renewed.json()) as { access_token?: unknown };
  if (typeof body.access_token === 'string') await send(body.access_token);
}

/** The sign-out side: every signed-out account loses its subscription; the last one clears the browser. */
export async function unsubscribeSignedOut(records: SessionRecord[], noAccountLeft: boolean): Promise<void> {
  const stored = readPushRecords();
  const work = records.map(async (record) => {
    const recorded = stored[record.id];
    if (!recorded) return;
    writePushRecord(record.id, null);
    await unsubscribeAs(record, recorded.endpoint).catch(() => undefined);
  });
  await Promise.allSettled(work);
  if (!noAccountLeft) return;
  const registration = await existingCabinetWorker();
  if (registration) {
    const subscription = await registration.pushManager?.getSubscription().catch(() => null);
    await subscription?.unsubscribe().catch(() => false);
    const shown = await registration.getNotifications().catch(() => [] as Notification[]);
    for (const notice of shown) notice.close();
  }
  const badge = navigator as Navigator & { clearAppBadge?: () => Promise<void> };
  await badge.clearAppBadge?.().catch(() => undefined);
}

registerSignOutHook(unsubscribeSignedOut);

/** Closes the shown banners of these chats (their messages were read here). */
export async function closeChatNotifications(chatIds: readonly string[]): Promise<void> {
  if (chatIds.length === 0) return;
  const registration = await existingCabinetWorker();
  if (!registration) return;
  const shown = await registration.getNotifications().catch(() => [] as Notification[]);
  const tags = new Set(chatIds.map(String));
  for (const notice of shown) if (tags.has(notice.tag)) notice.close();
}

/** The active account's key, or null while signed out or in support mode. */
export function activePushAccount(): string | null {
  return sessionStore.activeAccountId();
}
