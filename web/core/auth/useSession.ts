import { useStore, type Equality } from '../store/useStore';
import { sessionStore } from './sessionStore';
import type { SessionSnapshot } from './sessionTypes';

const source = { getState: sessionStore.snapshot, subscribe: sessionStore.subscribe };

/** Reads a slice of the session snapshot in a view; re-renders only when that slice changes. */
export function useSession<T>(selector: (snapshot: SessionSnapshot) => T, isEqual?: Equality<T>): T {
  return useStore(source, selector, isEqual);
}
