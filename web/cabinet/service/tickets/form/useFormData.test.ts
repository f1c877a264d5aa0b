import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

// Each lifts call waits until the test answers it.
const calls: { objectId: string; answer(lifts: { id: string }[]): void; fail(): void }[] = [];
vi.mock('../../../maintenance/objects', () => ({
  objectsApi: {
    lifts: (objectId: string) =>
      new Promise((resolve, reject) =>
        calls.push({ objectId, answer: resolve, fail: () => reject(new Error('offline')) }),
      ),
  },
}));

const { useObjectLifts } = await import('./useFormData');

afterEach(() => {
  calls.length = 0;
});

describe('useObjectLifts', () => {
  it('drops the lifts of an object that is no longer chosen, even when they arrive last', async () => {
    const { result, rerender } = renderHook(({ objectId }) => useObjectLifts(objectId), {
      initialProps: { objectId: 'o1' },
    });
    expect(result.current).toMatchObject({ lifts: null, loading: true, failed: false });
    rerender({ objectId: 'o2' });
    await act(async () => calls.find((c) => c.objectId === 'o2')!.answer([{ id: 'b' }]));
    await act(async () => calls.find((c) => c.objectId === 'o1')!.answer([{ id: 'a' }]));
    expect(result.current).toMatchObject({ lifts: [{ id: 'b' }], loading: false, failed: false });
  });

  it('a failed load is failed, not loading, until retried', async () => {
    const { result } = renderHook(() => useObjectLifts('o1'));
    await act(async () => calls[0].fail());
    expect(result.current).toMatchObject({ lifts: null, loading: false, failed: true });
    act(() => result.current.retry());
    expect(result.current).toMatchObject({ loading: true, failed: false });
    await act(async () => calls[1].answer([{ id: 'a' }]));
    expect(result.current).toMatchObject({ lifts: [{ id: 'a' }], loading: false, failed: false });
  });
});
