// A list's selection mode: whether it is on and which rows (by key) are chosen.
import { useCallback, useState } from 'react';

export interface ListSelection {
  selecting: boolean;
  selected: ReadonlySet<string>;
  /** Turns selection on; from a row's menu, with that row chosen. */
  start(key?: string): void;
  toggle(key: string): void;
  /** Chooses exactly these rows ("select all", or none with an empty list). */
  choose(keys: Iterable<string>): void;
  /** Leaves selection mode; nothing stays chosen. */
  stop(): void;
}

export function useListSelection(): ListSelection {
  const [selecting, setSelecting] = useState(false);
  const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());
  const start = useCallback((key?: string) => {
    setSelecting(true);
    if (key !== undefined) setSelected(new Set([key]));
  }, []);
  const toggle = useCallback(
    (key: string) =>
      setSelected((s) => {
        const next = new Set(s);
        if (next.has(key)) next.delete(key);
        else next.add(key);
        return next;
      }),
    [],
  );
  const choose = useCallback((keys: Iterable<string>) => setSelected(new Set(keys)), []);
  const stop = useCallback(() => {
    setSelecting(false);
    setSelected(new Set());
  }, []);
  return { selecting, selected, start, toggle, choose, stop };
}
