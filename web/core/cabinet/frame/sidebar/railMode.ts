// The sidebar's narrow rail, stored for the browser: "0" is the full sidebar; anything else, or
// nothing stored, is the rail.
import { localStore } from '../../../auth/browserStorage';
import { createStore } from '../../../store/createStore';

export const railStorageKey = 'cabinet.sidebar.reference-collapsed';

export const railMode = createStore<{ rail: boolean }>({ rail: localStore.get(railStorageKey) !== '0' });

export function toggleRail(): void {
  const rail = !railMode.getState().rail;
  localStore.set(railStorageKey, rail ? '1' : '0');
  railMode.setState({ rail });
}
