// The "Команда" counter: pending join requests, asked at once and every 45 s while the loaded rights
// hold users.manage. Failures are ignored; a server without the requests list (404) shows none.
import { useEffect } from 'react';
import { api } from '../../api/apiRequest';
import { ApiError } from '../../api/errors';
import type { CapabilitiesState } from '../access/capabilitiesStore';
import { useCapabilities } from '../access/useCapabilities';
import { navCounters, setNavCounter } from './navCounters';

export const joinRequestsEveryMs = 45_000;

const managesUsers = (s: CapabilitiesState) => s.ready && s.perms.includes('users.manage');

function clearCounter() {
  const { byItem } = navCounters.getState();
  if (!('team' in byItem)) return;
  const rest = { ...byItem };
  delete rest.team;
  navCounters.setState({ byItem: rest });
}

export function useJoinRequestsCounter(): void {
  const enabled = useCapabilities(managesUsers);
  useEffect(() => {
    if (!enabled) {
      clearCounter();
      return;
    }
    let stopped = false;
    const load = () =>
      api.get<{ requests?: unknown[] }>('/company/join-requests').then(
        (answer) => {
          if (!stopped) setNavCounter('team', Array.isArray(answer?.requests) ? answer.requests.length : 0);
        },
        (failure: unknown) => {
          if (failure instanceof ApiError && failure.status === 404) {
            stopped = true;
            clearInterval(timer);
            clearCounter();
          }
        },
      );
    const timer = setInterval(() => void load(), joinRequestsEveryMs);
    void load();
    return () => {
      stopped = true;
      clearInterval(timer);
    };
  }, [enabled]);
}
