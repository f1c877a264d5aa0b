import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { useListSelection } from './useListSelection';

describe('useListSelection', () => {
  it('starts from a row, toggles rows, selects all and leaves with nothing chosen', () => {
    const { result } = renderHook(() => useListSelection());
    const chosen = () => [...result.current.selected].sort();

    act(() => result.current.start('a'));
    expect(result.current.selecting).toBe(true);
    expect(chosen()).toEqual(['a']);

    act(() => result.current.toggle('b'));
    act(() => result.current.toggle('a'));
    expect(chosen()).toEqual(['b']);

    act(() => result.current.choose(['a', 'b', 'c']));
    expect(chosen()).toEqual(['a', 'b', 'c']);

    act(() => result.current.stop());
    expect(result.current.selecting).toBe(false);
    expect(chosen()).toEqual([]);
  });
});
