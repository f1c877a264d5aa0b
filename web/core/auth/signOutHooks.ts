import type { SessionRecord } from './sessionTypes';

/** Cleans up after accounts that are signed out (outboxes, subscriptions, caches of other modules). */
export type SignOutHook = (records: SessionRecord[], noAccountLeft: boolean) => unknown;

/** How long a sign-out waits for its hooks before it goes on. */
export const signOutHookBoundMs = 2000;

const hooks = new Set<SignOutHook>();

/** Registers a hook; returns the function that removes it. */
export function registerSignOutHook(hook: SignOutHook): () => void {
  hooks.add(hook);
  return () => {
    hooks.delete(hook);
  };
}

/** Runs every hook in parallel; settles when all have settled or after the bound, whichever comes first. */
export function runSignOutHooks(records: SessionRecord[], noAccountLeft: boolean): Promise<void> {
  if (hooks.size === 0 || records.length === 0) return Promise.resolve();
  const running = [...hooks].map((hook) =>
    // A hook that throws at once is as ignorable as one that rejects later.
    new Promise((resolve) => resolve(hook(records, noAccountLeft))).catch(() => undefined),
  );
  let timer: ReturnType<typeof setTimeout> | undefined;
  const bound = new Promise<void>((resolve) => {
    timer = setTimeout(resolve, signOutHookBoundMs);
  });
  return Promise.race([Promise.allSettled(running).then(() => undefined), bound]).finally(() =>
    clearTimeout(timer),
  );
}
