import { canNavIn } from '../../../core/cabinet';
import { useCapabilities } from '../../../core/cabinet';

/** Whether the person may do a thing: assumed until the rights are loaded, then the loaded list decides. */
export function useRights(): (right: string) => boolean {
  const state = useCapabilities((s) => s);
  return (right) => canNavIn(state, right);
}
