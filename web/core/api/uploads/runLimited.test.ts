import { describe, expect, it } from 'vitest';
import { deferred, type Deferred } from '../../../test/uploadHarness';
import { runLimited } from './runLimited';

const settle = () => new Promise((ok) => setTimeout(ok, 0));

describe('runLimited', () => {
  it('keeps at most `limit` items running and takes them in list order', async () => {
    const started: number[] = [];
    const pending = new Map<number, Deferred<void>>();
    const done = runLimited([1, 2, 3, 4, 5], 2, (n) => {
      started.push(n);
      const d = deferred<void>();
      pending.set(n, d);
      return d.promise;
    });
    await settle();
    expect(started).toEqual([1, 2]);
    pending.get(2)!.resolve();
    await settle();
    expect(started).toEqual([1, 2, 3]);
    for (const n of [1, 3, 4, 5]) {
      pending.get(n)?.resolve();
      await settle();
    }
    await expect(done).resolves.toBeUndefined();
    expect(started).toEqual([1, 2, 3, 4, 5]);
  });

  it('on the first failure starts nothing more, calls the hook once and rethrows after all have stopped', async () => {
    const started: number[] = [];
    const hook: unknown[] = [];
    const slow = deferred<void>();
    let stopped = false;
    const done = runLimited(
      [1, 2, 3, 4],
      2,
      async (n) => {
        started.push(n);
        if (n === 1) {
          await slow.promise;
          stopped = true;
          throw new Error('cancelled');
        }
        throw new Error(`failed ${n}`);
      },
      (error) => {
        hook.push(error);
        slow.resolve();
      },
    );
    await expect(done).rejects.toThrow('failed 2');
    expect(stopped).toBe(true);
    expect(hook).toHaveLength(1);
    expect(started).toEqual([1, 2]);
  });

  it('runs nothing for an empty list', async () => {
    await expect(runLimited([], 3, () => Promise.reject(new Error('never')))).resolves.toBeUndefined();
  });
});
