// Short notices at the edge of the screen. Any code may call toast.show(); the ToastProvider
// mounted once at the root of the page renders them.

export type ToastTone = 'neutral' | 'success' | 'danger' | 'info';

/** Why a notice went away: its action was pressed, or it was closed any other way (time, close button, swipe). */
export type ToastCloseReason = 'action' | 'dismissed';

export interface ToastAction {
  label: string;
  onClick(): void;
  /** How to do the same without the notice, for assistive technology; the label by default. */
  altText?: string;
}

export interface ToastOptions {
  text: string;
  title?: string;
  tone?: ToastTone;
  action?: ToastAction;
  /** Milliseconds until it closes by itself (paused while hovered or focused); Infinity keeps it. */
  duration?: number;
  onClose?(reason: ToastCloseReason): void;
}

export interface ToastRecord extends ToastOptions {
  id: string;
}

/** At most this many notices show at once; a new one closes the oldest. */
export const maxToasts = 3;
export const defaultToastDuration = 5000;

let records: readonly ToastRecord[] = [];
const listeners = new Set<() => void>();
let nextId = 1;

function publish(next: readonly ToastRecord[]) {
  records = next;
  for (const listener of listeners) listener();
}

export const toastStore = {
  snapshot: (): readonly ToastRecord[] => records,
  subscribe(listener: () => void): () => void {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
  /** Removes a notice and tells its owner why. */
  close(id: string, reason: ToastCloseReason) {
    const record = records.find((r) => r.id === id);
    if (!record) return;
    publish(records.filter((r) => r.id !== id));
    record.onClose?.(reason);
  },
};

export const toast = {
  /** Shows a notice and returns its id. */
  show(options: ToastOptions): string {
    const id = `toast-${nextId++}`;
    const overflow = records.length + 1 - maxToasts;
    const dropped = overflow > 0 ? records.slice(0, overflow) : [];
    publish([...records.slice(Math.max(0, overflow)), { ...options, id }]);
    for (const record of dropped) record.onClose?.('dismissed');
    return id;
  },
  dismiss(id: string) {
    toastStore.close(id, 'dismissed');
  },
  /** Closes every notice, for example when the screen that showed them goes away. */
  dismissAll() {
    for (const record of [...records]) toastStore.close(record.id, 'dismissed');
  },
};
