import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { ToastProvider } from './Toast';
import { maxToasts, toast } from './toast';

const notices = () => within(screen.getByRole('region', { name: /^Уведомления/ }));
const notice = (text: string) =>
  notices()
    .queryAllByRole('listitem')
    .find((item) => item.textContent?.includes(text));

describe('toasts', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    render(<ToastProvider />);
  });
  afterEach(() => {
    act(() => toast.dismissAll());
    vi.useRealTimers();
  });

  it('closes a notice by itself after its duration and says it was dismissed', () => {
    const onClose = vi.fn();
    act(() => {
      toast.show({ text: 'Изменения сохранены.', tone: 'success', onClose });
    });
    expect(notice('Изменения сохранены.')).toBeDefined();

    act(() => vi.advanceTimersByTime(4900));
    expect(notice('Изменения сохранены.')).toBeDefined();
    act(() => vi.advanceTimersByTime(200));
    expect(notice('Изменения сохранены.')).toBeUndefined();
    expect(onClose).toHaveBeenCalledExactlyOnceWith('dismissed');
  });

  it('runs the action once, closes the notice and says the action closed it', () => {
    const onClick = vi.fn();
    const onClose = vi.fn();
    act(() => {
      toast.show({ text: 'Запись удалена.', action: { label: 'Отменить', onClick }, onClose });
    });
    fireEvent.click(within(notice('Запись удалена.')!).getByRole('button', { name: 'Отменить' }));
    expect(onClick).toHaveBeenCalledOnce();
    expect(onClose).toHaveBeenCalledExactlyOnceWith('action');
    expect(notice('Запись удалена.')).toBeUndefined();

    act(() => vi.advanceTimersByTime(10_000));
    expect(onClose).toHaveBeenCalledOnce();
  });

  it('closes with the close button', () => {
    const onClose = vi.fn();
    act(() => {
      toast.show({ text: 'Файл загружен.', duration: Infinity, onClose });
    });
    fireEvent.click(within(notice('Файл загружен.')!).getByRole('button', { name: 'Закрыть' }));
    expect(notice('Файл загружен.')).toBeUndefined();
    expect(onClose).toHaveBeenCalledExactlyOnceWith('dismissed');
  });

  it(`keeps at most ${maxToasts} notices, closing the oldest`, () => {
    const firstClosed = vi.fn();
    act(() => {
      toast.show({ text: 'Первое', onClose: firstClosed });
      for (const text of ['Второе', 'Третье', 'Четвертое']) toast.show({ text });
    });
    expect(notices().getAllByRole('listitem')).toHaveLength(maxToasts);
    expect(notice('Первое')).toBeUndefined();
    expect(firstClosed).toHaveBeenCalledExactlyOnceWith('dismissed');
  });

  it('shows text as text, never as markup', () => {
    act(() => {
      toast.show({ text: '<img src=x onerror=alert(1)>' });
    });
    const item = notice('<img src=x onerror=alert(1)>')!;
    expect(item.querySelector('img')).toBeNull();
  });
});
