import { useStore, type Equality } from '../../store/useStore';
import { capabilitiesStore, type CapabilitiesState } from './capabilitiesStore';

/** Reads a slice of the rights in a view; re-renders when that slice changes. */
export function useCapabilities<T>(selector: (state: CapabilitiesState) => T, isEqual?: Equality<T>): T {
  return useStore(capabilitiesStore, selector, isEqual);
}
