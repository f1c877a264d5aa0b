// The cabinet's gate: it opens the frame only for a valid, active, consenting session, and rebuilds
// the workspace whenever the account, the company, the support mode or the scope change.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { pageNavigation } from '../../auth/pageNavigation';
import type { SessionSnapshot } from '../../auth/sessionTypes';
import { useSession } from '../../auth/useSession';
import { shallowEqual } from '../../store/useStore';
import type { AreaRegistry } from '../areas/registry';
import { CabinetFrame, type FrameSlots } from '../frame/CabinetFrame';
import { FrameSkeleton } from '../frame/FrameSkeleton';
import { CabinetWorkspace } from '../workspace/CabinetWorkspace';
import { useAccountLoads, useConsent } from './accountLoads';
import { ConsentDialog } from './ConsentDialog';
import { PasswordChangeScreen } from './PasswordChangeScreen';
import { SupportFailedScreen } from './SupportFailedScreen';
import { SuspendedScreen } from './SuspendedScreen';
import { handoffPending, runSupportHandoff } from './supportHandoffState';

function gateSlice(s: SessionSnapshot) {
  return {
    signedIn: Boolean(s.accessToken && s.user),
    userId: s.user?.id === undefined || s.user?.id === null ? '' : String(s.user.id),
    company: s.company ?? '',
    scope: s.scope ?? '',
    impersonated: s.impersonated,
    passwordChangeRequired: s.user?.passwordChangeRequired === true,
  };
}

/** Where a visitor without a session goes: sign-in, then back to this address. */
export function signInAddress(page: Pick<Location, 'pathname' | 'search'> = window.location): string {
  return `/login/?next=${encodeURIComponent(`${page.pathname}${page.search}`)}`;
}

const noSubscription = () => () => undefined;

/** False while the page is rendered outside a browser (a prerendered page), true once it runs in one. */
function useMounted(): boolean {
  return useSyncExternalStore(
    noSubscription,
    () => true,
    () => false,
  );
}

const isChatPath = () =>
  typeof window !== 'undefined' && window.location.pathname.startsWith('/cabinet/chat');

type HandoffState = 'pending' | 'settled' | 'failed';

function useSupportHandoff(): HandoffState {
  const [state, setState] = useState<HandoffState>(() => (handoffPending() ? 'pending' : 'settled'));
  useEffect(() => {
    if (state !== 'pending') return;
    let current = true;
    void runSupportHandoff().then((result) => {
      if (current) setState(result === 'failed' ? 'failed' : 'settled');
    });
    return () => {
      current = false;
    };
  }, [state]);
  return state;
}

/** The cabinet's gate and frame. `areas` is the registry of the areas: the app composes it, so core
 * reads the features' pages, sidebar items and rights without importing any of them. */
export function CabinetLayout({ areas, slots }: { areas: AreaRegistry; slots?: FrameSlots }) {
  const mounted = useMounted();
  const handoff = useSupportHandoff();
  const gate = useSession(gateSlice, shallowEqual);
  const addingAccount = new URLSearchParams(window.location.search).get('add') === '1';
  // A tab that leaves the support mode goes back to the staff office: nothing to show or redirect meanwhile.
  const [wasImpersonated, setWasImpersonated] = useState(gate.impersonated);
  if (gate.impersonated && !wasImpersonated) setWasImpersonated(true);
  const leavingSupport = wasImpersonated && !gate.impersonated;
  const mustSignIn = handoff === 'settled' && !leavingSupport && (!gate.signedIn || addingAccount);
  const suspended = gate.scope === 'support';
  const accountKey = `${gate.userId}|${gate.company}|${gate.impersonated}`;
  const open = mounted && handoff === 'settled' && !mustSignIn && !leavingSupport && !suspended;

  useEffect(() => {
    if (mounted && mustSignIn) pageNavigation.replace(signInAddress());
  }, [mounted, mustSignIn]);

  useAccountLoads(open, accountKey);
  const [consent, consentGiven] = useConsent(open && !gate.impersonated, accountKey);

  if (!mounted) return isChatPath() ? null : <FrameSkeleton />;
  if (handoff === 'pending') return null;
  if (handoff === 'failed') return <SupportFailedScreen />;
  if (mustSignIn || leavingSupport) return null;
  if (suspended) return <SuspendedScreen />;
  if (consent === 'unknown') return <FrameSkeleton />;
  if (consent === 'needed') {
    return (
      <>
        <FrameSkeleton />
        <ConsentDialog onAccepted={consentGiven} />
      </>
    );
  }
  if (gate.passwordChangeRequired && !gate.impersonated) return <PasswordChangeScreen />;
  return (
    <CabinetWorkspace key={`${accountKey}|${gate.scope}`} areas={areas}>
      <CabinetFrame slots={slots} />
    </CabinetWorkspace>
  );
}
