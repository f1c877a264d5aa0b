// The in-browser switch for sounds, Web Push and call notices. Only a stored "0" turns them off: the
// settings switch shows the same rule, so what it shows is what happens.
import { localStore, type SafeStorage } from '../auth/browserStorage';

export const browserSwitchKey = 'velmo-webnotify-enabled';

/** On unless the stored value is "0" (nothing stored counts as on). */
export function switchIsOn(stored: string | null): boolean {
  return stored !== '0';
}

export function browserNotifyOn(storage: SafeStorage = localStore): boolean {
  return switchIsOn(storage.get(browserSwitchKey));
}

export function setBrowserNotify(on: boolean, storage: SafeStorage = localStore): void {
  storage.set(browserSwitchKey, on ? '1' : '0');
}
