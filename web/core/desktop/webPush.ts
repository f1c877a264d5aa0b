// Web Push inside the desktop program is off whatever its web view offers: desktop notices there come
// only from open pages through the page's Notification interface.
import { isDesktopShell } from './shell';

/** Whether push subscriptions may be made here; asked afresh on every call. */
export function webPushSupported(): boolean {
  if (isDesktopShell()) return false;
  return (
    typeof navigator !== 'undefined' &&
    'serviceWorker' in navigator &&
    typeof window !== 'undefined' &&
    'PushManager' in window &&
    'Notification' in window
  );
}
