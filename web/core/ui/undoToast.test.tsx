import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ToastProvider } from './Toast';
import { toast } from './toast';
import { commitPendingUndo, hasPendingUndo, undoToast, useCommitUndoOnClose } from './undoToast';

function deletion(text: string) {
  const commit = vi.fn();
  const undo = vi.fn();
  act(() => undoToast({ text, commit, undo }));
  return { commit, undo };
}

function Screen() {
  useCommitUndoOnClose();
  return null;
}

describe('undoToast', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    render(<ToastProvider />);
  });
  afterEach(() => {
    act(() => {
      commitPendingUndo();
      toast.dismissAll();
    });
    vi.useRealTimers();
  });

  it('commits after 5 s, not before, and removes the notice', () => {
    const first = deletion('Удалено: 2');
    act(() => vi.advanceTimersByTime(4900));
    expect(first.commit).not.toHaveBeenCalled();
    expect(screen.getByText('Удалено: 2')).toBeDefined();
    act(() => vi.advanceTimersByTime(200));
    expect(first.commit).toHaveBeenCalledOnce();
    expect(first.undo).not.toHaveBeenCalled();
    expect(screen.queryByText('Удалено: 2')).toBeNull();
    expect(hasPendingUndo()).toBe(false);
  });

  it('"Отменить" undoes instead, and nothing is committed later', () => {
    const first = deletion('Удалено: 1');
    act(() => fireEvent.click(screen.getByRole('button', { name: 'Отменить' })));
    act(() => vi.advanceTimersByTime(10_000));
    expect(first.undo).toHaveBeenCalledOnce();
    expect(first.commit).not.toHaveBeenCalled();
    expect(screen.queryByText('Удалено: 1')).toBeNull();
  });

  it('commits the pending action when the next notice starts; one notice at a time', () => {
    const first = deletion('Удалено: 1');
    const second = deletion('Удалено: 3');
    expect(first.commit).toHaveBeenCalledOnce();
    expect(screen.queryByText('Удалено: 1')).toBeNull();
    expect(screen.getAllByRole('button', { name: 'Отменить' })).toHaveLength(1);
    // The second keeps its own full 5 s.
    act(() => vi.advanceTimersByTime(4900));
    expect(second.commit).not.toHaveBeenCalled();
    act(() => fireEvent.click(screen.getByRole('button', { name: 'Отменить' })));
    expect(second.undo).toHaveBeenCalledOnce();
    expect(first.undo).not.toHaveBeenCalled();
  });

  it('commits when the screen closes or the notice is closed by its cross', () => {
    const view = render(<Screen />);
    const first = deletion('Удалено: 4');
    view.unmount();
    expect(first.commit).toHaveBeenCalledExactlyOnceWith({ unloading: false });

    const second = deletion('Удалено: 5');
    act(() => fireEvent.click(screen.getByRole('button', { name: 'Закрыть' })));
    expect(second.commit).toHaveBeenCalledOnce();
    expect(second.undo).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(10_000));
    expect(second.commit).toHaveBeenCalledOnce();
  });

  it('tells the action when it commits because the page goes away', () => {
    render(<Screen />);
    const first = deletion('Удалено: 6');
    act(() => void window.dispatchEvent(new Event('pagehide')));
    expect(first.commit).toHaveBeenCalledExactlyOnceWith({ unloading: true });
    const second = deletion('Удалено: 7');
    act(() => vi.advanceTimersByTime(5000));
    expect(second.commit).toHaveBeenCalledExactlyOnceWith({ unloading: false });
  });
});
