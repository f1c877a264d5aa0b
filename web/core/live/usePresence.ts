import { useMemo, useSyncExternalStore } from 'react';
import { watchPresence, type PresenceMap } from './presence';

const none: PresenceMap = {};

/** A presence watch that runs while something subscribes to it. */
function presenceSource(ids: readonly string[]) {
  let watch: ReturnType<typeof watchPresence> | null = null;
  let subscribers = 0;
  return {
    subscribe(listener: () => void) {
      watch ??= watchPresence(ids);
      const current = watch;
      const off = current.store.subscribe(listener);
      subscribers++;
      return () => {
        off();
        if (--subscribers === 0) {
          current.stop();
          if (watch === current) watch = null;
        }
      };
    },
    get: () => watch?.store.getState().presence ?? none,
  };
}

/** Presence of the people a view shows, kept fresh while it is mounted. */
export function usePresence(userIds: readonly (string | number)[]): PresenceMap {
  const key = [...new Set(userIds.map(String))].sort().join(',');
  const source = useMemo(() => presenceSource(key ? key.split(',') : []), [key]);
  return useSyncExternalStore(source.subscribe, source.get, source.get);
}
