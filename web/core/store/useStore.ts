import { useMemo, useSyncExternalStore } from 'react';
import type { ReadableStore } from './createStore';

export type Equality<T> = (a: T, b: T) => boolean;

// Keeps the last selection so that an equal slice is returned as the same value; without that a
// selector that builds a new object would re-render its view on every change of the store.
function selectionReader<S, T>(store: ReadableStore<S>, selector: (state: S) => T, isEqual: Equality<T>) {
  let cached: { state: S; value: T } | null = null;
  return (): T => {
    const state = store.getState();
    if (cached && Object.is(cached.state, state)) return cached.value;
    const value = selector(state);
    cached = { state, value: cached && isEqual(cached.value, value) ? cached.value : value };
    return cached.value;
  };
}

/**
 * Reads a slice of a store in a view. The view re-renders only when the selected value changes
 * (by `isEqual`, `Object.is` unless given), not on every change of the store.
 */
export function useStore<S, T>(
  store: ReadableStore<S>,
  selector: (state: S) => T,
  isEqual: Equality<T> = Object.is,
): T {
  const getSelection = useMemo(() => selectionReader(store, selector, isEqual), [store, selector, isEqual]);

  return useSyncExternalStore(store.subscribe, getSelection, getSelection);
}

/** Equality for selectors that return a small record or list: same keys with identical values. */
export function shallowEqual<T>(a: T, b: T): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const keysA = Object.keys(a);
  const keysB = Object.keys(b);
  if (keysA.length !== keysB.length) return false;
  return keysA.every(
    (key) =>
      Object.prototype.hasOwnProperty.call(b, key) &&
      Object.is((a as Record<string, unknown>)[key], (b as Record<string, unknown>)[key]),
  );
}
