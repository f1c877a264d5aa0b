// One data source of the home page. Loads while `enabled` (the page is the visible tab and the right
// is held); an answer belongs to its scope key, so a late answer of another scope is dropped. Ready
// data whose reload failed stays, marked with the failure.
import { useCallback, useEffect, useRef, useState } from 'react';
import { isAbortError } from '../../../core/api';
import { onResourceChanged } from '../../../core/live';

export type SourceState<T> =
  | { status: 'loading' }
  | { status: 'ready'; data: T; refreshError?: string; retry: () => void }
  | { status: 'error'; error: string; retry: () => void };

const failureText = (failure: unknown) =>
  failure instanceof Error && failure.message ? failure.message : 'Не удалось загрузить данные';

/** `key` null: the right is missing, the source has no state. */
export function useSource<T>(
  key: string | null,
  enabled: boolean,
  load: (signal: AbortSignal) => Promise<T>,
  /** Live resources whose change reloads the source. */
  resources: readonly string[] = [],
): SourceState<T> | null {
  const loadRef = useRef(load);
  useEffect(() => {
    loadRef.current = load;
  });
  const [attempt, setAttempt] = useState(0);
  const [held, setHeld] = useState<{ key: string; data?: T; error?: string; loaded: number }>({
    key: '',
    loaded: -1,
  });
  const retry = useCallback(() => setAttempt((n) => n + 1), []);

  const watched = enabled && key !== null ? resources.join(',') : '';
  useEffect(() => {
    if (!watched) return;
    const offs = watched.split(',').map((resource) => onResourceChanged(resource, retry));
    return () => offs.forEach((off) => off());
  }, [watched, retry]);

  const fresh = held.key === key;
  const needed = key !== null && enabled && (!fresh || held.loaded !== attempt);
  useEffect(() => {
    if (!needed || key === null) return;
    let current = true;
    const controller = new AbortController();
    loadRef.current(controller.signal).then(
      (data) => current && setHeld({ key, data, loaded: attempt }),
      (failure: unknown) => {
        if (!current || isAbortError(failure)) return;
        setHeld((h) =>
          h.key === key
            ? { ...h, error: failureText(failure), loaded: attempt }
            : { key, error: failureText(failure), loaded: attempt },
        );
      },
    );
    return () => {
      current = false;
      controller.abort();
    };
  }, [needed, key, attempt]);

  if (key === null) return null;
  if (!fresh || (held.data === undefined && held.error === undefined)) return { status: 'loading' };
  if (held.data !== undefined) {
    const refreshing = held.loaded !== attempt;
    return { status: 'ready', data: held.data, refreshError: refreshing ? undefined : held.error, retry };
  }
  if (held.loaded !== attempt) return { status: 'loading' };
  return { status: 'error', error: held.error ?? '', retry };
}
