/**
 * Runs `worker` over `items`, at most `limit` at a time, in list order. The first failure stops
 * the start of further items, calls `onFirstFailure` once (to cancel the running ones) and is
 * rethrown after every running worker has stopped.
 */
export async function runLimited<T>(
  items: readonly T[],
  limit: number,
  worker: (item: T) => Promise<unknown>,
  onFirstFailure?: (error: unknown) => void,
): Promise<void> {
  let next = 0;
  let failed = false;
  let firstError: unknown;
  const run = async () => {
    while (!failed && next < items.length) {
      const item = items[next++];
      try {
        await worker(item);
      } catch (error) {
        if (failed) continue;
        failed = true;
        firstError = error;
        onFirstFailure?.(error);
      }
    }
  };
  const workers = Math.min(Math.max(1, Math.floor(limit)), items.length);
  await Promise.all(Array.from({ length: workers }, run));
  if (failed) throw firstError;
}
