import { useEffect, useRef } from 'react';
import { onResourceChanged } from '../../../core/live';

/** Loads again when a colleague (or another tab) changes one of these resources. */
export function useLiveReload(resources: readonly string[], reload: () => void): void {
  const reloadRef = useRef(reload);
  useEffect(() => {
    reloadRef.current = reload;
  });
  const key = resources.join(',');
  useEffect(() => {
    const offs = key.split(',').map((resource) => onResourceChanged(resource, () => reloadRef.current()));
    return () => offs.forEach((off) => off());
  }, [key]);
}
