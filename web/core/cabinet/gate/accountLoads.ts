// What the cabinet loads for the signed-in account, again on every change of account or company.
import { useEffect, useState } from 'react';
import { consentApi } from '../../api/catalog/consentApi';
import { usersApi } from '../../api/catalog/usersApi';
import { sessionStore } from '../../auth/sessionStore';
import { capabilitiesStore } from '../access/capabilitiesStore';
import { liveChannel } from '../../live/liveChannel';
import type { LiveSubscribe } from '../access/capabilitiesStore';

/** Rights reloads ride on the one live channel of this browser and account. */
const subscribeLive: LiveSubscribe = (handler) => {
  const off = liveChannel.on(handler);
  liveChannel.start();
  return off;
};

/** The person (it replaces the stored user), the rights, and the rights' live reloads. Failures are ignored. */
export function useAccountLoads(enabled: boolean, accountKey: string): void {
  useEffect(() => {
    if (!enabled) return;
    let current = true;
    usersApi.me().then(
      (user) => {
        // An answer for an account this tab has left since must not replace the new one's user.
        if (current && typeof user === 'object' && user !== null) sessionStore.setUser(user);
      },
      () => undefined,
    );
    void capabilitiesStore.load();
    capabilitiesStore.wire(subscribeLive);
    return () => {
      current = false;
    };
  }, [enabled, accountKey]);
}

export type ConsentState = 'unknown' | 'granted' | 'needed';

/**
 * Whether the account still has to consent to the processing of personal data. Without a check
 * (support mode, a suspended company) and when the check fails it counts as granted.
 */
export function useConsent(enabled: boolean, accountKey: string): [ConsentState, () => void] {
  const [known, setKnown] = useState<{ key: string; state: ConsentState } | null>(null);
  useEffect(() => {
    if (!enabled) return;
    let current = true;
    consentApi.status().then(
      (status) => {
        if (current) setKnown({ key: accountKey, state: status?.needs_pdn === true ? 'needed' : 'granted' });
      },
      () => {
        if (current) setKnown({ key: accountKey, state: 'granted' });
      },
    );
    return () => {
      current = false;
    };
  }, [enabled, accountKey]);
  const granted = () => setKnown({ key: accountKey, state: 'granted' });
  if (!enabled) return ['granted', granted];
  return [known?.key === accountKey ? known.state : 'unknown', granted];
}
