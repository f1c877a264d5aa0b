// The saving and error state a dialog keeps around its one action.
import { useCallback, useState } from 'react';

export interface DialogAction {
  /** True while the action runs: the dialog holds its buttons and stays open. */
  saving: boolean;
  /** The last failure as text; cleared when the action runs again. */
  error: string | null;
  /** For checks the dialog makes itself before it runs the action. */
  setError(text: string | null): void;
  /** Runs the action; true when it succeeded, false when it failed and `error` says why. */
  run(action: () => Promise<unknown>): Promise<boolean>;
}

export function useDialogAction(errorText: (failure: unknown) => string): DialogAction {
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = useCallback(
    async (action: () => Promise<unknown>) => {
      setSaving(true);
      setError(null);
      try {
        await action();
        return true;
      } catch (failure) {
        setError(errorText(failure));
        return false;
      } finally {
        setSaving(false);
      }
    },
    [errorText],
  );
  return { saving, error, setError, run };
}
