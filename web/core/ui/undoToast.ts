// A notice that delays a destructive action: the action is committed after 5 s, when the next such
// notice starts, or when the screen closes; "Отменить" runs the restore instead. One pending at a time.
import { useEffect } from 'react';
import { toast } from './toast';

export const undoDelay = 5000;

export interface UndoToastOptions {
  text: string;
  /**
   * The destructive action itself; runs once, unless undone. `unloading` is true when the page is
   * going away, so requests must be sent to outlive it (fetch `keepalive`).
   */
  commit(context: UndoCommitContext): void | Promise<void>;
  /** Puts back what the screen already hid. */
  undo(): void;
}

export interface UndoCommitContext {
  unloading: boolean;
}

interface Pending {
  toastId: string;
  timer: ReturnType<typeof setTimeout>;
  options: UndoToastOptions;
}

let pending: Pending | null = null;

/** Ends the pending notice: commits its action or undoes it, and removes the notice. */
function settle(how: 'commit' | 'undo', unloading = false) {
  const current = pending;
  if (!current) return;
  pending = null;
  clearTimeout(current.timer);
  toast.dismiss(current.toastId);
  if (how === 'undo') current.options.undo();
  else void current.options.commit({ unloading });
}

/** Shows the notice; a notice still pending is committed first. */
export function undoToast(options: UndoToastOptions): void {
  settle('commit');
  const entry: Pending = {
    toastId: '',
    timer: setTimeout(() => settle('commit'), undoDelay),
    options,
  };
  pending = entry;
  entry.toastId = toast.show({
    text: options.text,
    // The timer above decides; the notice itself does not close by time (hovering would pause it).
    duration: Infinity,
    action: { label: 'Отменить', onClick: () => pending === entry && settle('undo') },
    // Closed by its cross or pushed out by other notices: the action goes ahead.
    onClose: (reason) => {
      if (pending === entry && reason !== 'action') settle('commit');
    },
  });
}

/** Commits a pending action now, for a screen that closes. */
export function commitPendingUndo(): void {
  settle('commit');
}

/** Whether an action waits for its 5 s. */
export function hasPendingUndo(): boolean {
  return pending !== null;
}

const commitOnUnload = () => settle('commit', true);

/** For a screen that shows undo notices: its pending action is committed when it closes or the page goes away. */
export function useCommitUndoOnClose(): void {
  useEffect(() => {
    window.addEventListener('pagehide', commitOnUnload);
    return () => {
      window.removeEventListener('pagehide', commitOnUnload);
      commitPendingUndo();
    };
  }, []);
}
