// The one owner of the service worker "/sw.js" for "/cabinet/". Push and the chat's media both need
// it; two registrations with different script addresses would keep replacing each other, so every
// caller goes through here and the page registers once.
import { chunkedUploadsOn } from '../api/uploads/chunkedSwitch';

export const workerScope = '/cabinet/';

/** The worker's address: the query tells it to serve chunked chat media. */
export function workerScript(streamMedia: boolean): string {
  return streamMedia ? '/sw.js?stream=1' : '/sw.js';
}

let registering: Promise<ServiceWorkerRegistration | null> | null = null;

/** Registers the cabinet's worker once per page; null where there are no service workers. */
export function registerCabinetWorker(): Promise<ServiceWorkerRegistration | null> {
  if (registering) return registering;
  if (typeof navigator === 'undefined' || !('serviceWorker' in navigator)) return Promise.resolve(null);
  registering = navigator.serviceWorker
    .register(workerScript(chunkedUploadsOn()), { scope: workerScope, updateViaCache: 'none' })
    .catch(() => {
      // a later call may try again (the browser may have refused while it was busy)
      registering = null;
      return null;
    });
  return registering;
}

/** The registration when the worker is registered already, without registering it. */
export async function existingCabinetWorker(): Promise<ServiceWorkerRegistration | null> {
  if (typeof navigator === 'undefined' || !('serviceWorker' in navigator)) return null;
  try {
    return (await navigator.serviceWorker.getRegistration(workerScope)) ?? null;
  } catch {
    return null;
  }
}
