// Small loads of the details sections and the clocks they tick with.
import { useEffect, useRef, useState } from 'react';
import { isAbortError } from '../../../../core/api';

export interface SectionData<T> {
  data: T | null;
  failed: boolean;
}

/**
 * Loads `load` for `key` (null: nothing); the answer of an earlier key is dropped. `refresh` changes
 * re-run it and keep the shown data meanwhile.
 */
export function useSectionData<T>(
  key: string | null,
  load: (signal: AbortSignal) => Promise<T>,
  refresh = 0,
): SectionData<T> {
  const loadRef = useRef(load);
  useEffect(() => {
    loadRef.current = load;
  });
  const [state, setState] = useState<SectionData<T> & { key: string | null }>({
    key,
    data: null,
    failed: false,
  });
  if (state.key !== key) setState({ key, data: null, failed: false });
  useEffect(() => {
    if (key === null) return;
    const controller = new AbortController();
    loadRef.current(controller.signal).then(
      (data) => {
        if (!controller.signal.aborted) setState({ key, data, failed: false });
      },
      (error: unknown) => {
        if (controller.signal.aborted || isAbortError(error)) return;
        setState((s) => (s.key === key ? { ...s, failed: true } : s));
      },
    );
    return () => controller.abort();
  }, [key, refresh]);
  return state.key === key ? { data: state.data, failed: state.failed } : { data: null, failed: false };
}

/** The current time, renewed every `everyMs` while `running`. */
export function useNow(everyMs: number, running = true): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!running) return;
    const timer = window.setInterval(() => setNow(Date.now()), everyMs);
    return () => window.clearInterval(timer);
  }, [everyMs, running]);
  return now;
}
