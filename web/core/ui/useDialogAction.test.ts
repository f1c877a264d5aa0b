import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { useDialogAction } from './useDialogAction';

const text = (failure: unknown) => (failure instanceof Error ? `нет: ${failure.message}` : 'нет');

describe('useDialogAction', () => {
  it('holds saving while the action runs, reports a failure and clears it on the next run', async () => {
    const { result } = renderHook(() => useDialogAction(text));
    let finish!: () => void;
    let done!: Promise<boolean>;
    act(() => {
      done = result.current.run(() => new Promise<void>((resolve) => (finish = resolve)));
    });
    expect(result.current.saving).toBe(true);
    await act(async () => {
      finish();
      expect(await done).toBe(true);
    });
    expect(result.current).toMatchObject({ saving: false, error: null });

    await act(async () => {
      expect(await result.current.run(() => Promise.reject(new Error('занято')))).toBe(false);
    });
    expect(result.current).toMatchObject({ saving: false, error: 'нет: занято' });

    act(() => {
      void result.current.run(() => new Promise(() => {}));
    });
    expect(result.current).toMatchObject({ saving: true, error: null });
  });
});
