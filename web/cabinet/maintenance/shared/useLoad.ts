// A screen's load: only the latest run's answer is applied, so an answer that arrives after the
// screen, its selection or a retry moved on is dropped.
import { useCallback, useEffect, useRef, useState } from 'react';
import { isAbortError } from '../../../core/api';

export interface LoadState<T> {
  data: T | null;
  error: string | null;
  loading: boolean;
}

/** The failure as a person reads it: its own message, else the screen's default. */
export function errorText(failure: unknown, fallback: string): string {
  return failure instanceof Error && failure.message ? failure.message : fallback;
}

/**
 * Runs `load` for `key` (null: nothing to load). A reload keeps the data on screen; a new key starts
 * empty. `fallback` is the message of a failure that carries none.
 */
export function useLoad<T>(
  key: string | null,
  load: (signal: AbortSignal) => Promise<T>,
  fallback: string,
): LoadState<T> & { reload(): void; setData(update: (data: T | null) => T | null): void } {
  const loadRef = useRef(load);
  useEffect(() => {
    loadRef.current = load;
  });
  const [attempt, setAttempt] = useState(0);
  const [state, setState] = useState<LoadState<T> & { key: string | null }>({
    key,
    data: null,
    error: null,
    loading: key !== null,
  });
  // A new key shows nothing of the old one.
  if (state.key !== key) setState({ key, data: null, error: null, loading: key !== null });

  useEffect(() => {
    if (key === null) return;
    // Each run is current until the key changes, a retry starts or the screen closes.
    let current = true;
    const controller = new AbortController();
    loadRef.current(controller.signal).then(
      (data) => {
        if (current) setState({ key, data, error: null, loading: false });
      },
      (failure: unknown) => {
        if (!current || isAbortError(failure)) return;
        setState((s) => (s.key === key ? { ...s, loading: false, error: errorText(failure, fallback) } : s));
      },
    );
    return () => {
      current = false;
      controller.abort();
    };
  }, [key, attempt, fallback]);

  const reload = useCallback(() => {
    setState((s) => ({ ...s, loading: true, error: null }));
    setAttempt((n) => n + 1);
  }, []);
  const setData = useCallback(
    (update: (data: T | null) => T | null) => setState((s) => ({ ...s, data: update(s.data) })),
    [],
  );
  const fresh = state.key === key;
  return {
    data: fresh ? state.data : null,
    error: fresh ? state.error : null,
    loading: fresh ? state.loading : key !== null,
    reload,
    setData,
  };
}
