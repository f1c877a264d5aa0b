// A screen's load: each run takes a sequence number, and only the latest run's answer is applied, so
// an answer that arrives after the screen or its selection changed is dropped.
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
  const sequence = useRef(0);
  const loadRef = useRef(load);
  loadRef.current = load;
  const [state, setState] = useState<LoadState<T> & { key: string | null }>({
    key,
    data: null,
    error: null,
    loading: key !== null,
  });
  // A new key shows nothing of the old one.
  if (state.key !== key) setState({ key, data: null, error: null, loading: key !== null });

  const run = useCallback(() => {
    const number = ++sequence.current;
    if (key === null) return () => {};
    const controller = new AbortController();
    setState((s) => ({ ...s, key, loading: true, error: null }));
    loadRef.current(controller.signal).then(
      (data) => {
        if (number === sequence.current) setState({ key, data, error: null, loading: false });
      },
      (failure: unknown) => {
        if (number !== sequence.current || isAbortError(failure)) return;
        setState((s) => ({ ...s, loading: false, error: errorText(failure, fallback) }));
      },
    );
    return () => controller.abort();
  }, [key, fallback]);

  useEffect(() => {
    const abort = run();
    return () => {
      // Leaving the screen or changing the key makes every running answer stale.
      sequence.current++;
      abort();
    };
  }, [run]);

  const setData = useCallback(
    (update: (data: T | null) => T | null) => setState((s) => ({ ...s, data: update(s.data) })),
    [],
  );
  return { data: state.key === key ? state.data : null, error: state.error, loading: state.loading, reload: run, setData };
}
