import { describe, expect, it, vi } from 'vitest';
import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { Button } from './Button';
import { ConfirmDialog } from './ConfirmDialog';
import { Dialog } from './Dialog';
import { ErrorState, InlineError } from './ErrorState';

describe('Dialog', () => {
  it.each([
    ['Escape', (user: ReturnType<typeof userEvent.setup>) => user.keyboard('{Escape}')],
    [
      'the close button',
      (user: ReturnType<typeof userEvent.setup>) =>
        user.click(screen.getByRole('button', { name: 'Закрыть' })),
    ],
  ])('closed with %s returns focus to the button that opened it', async (_how, close) => {
    const user = userEvent.setup();
    render(
      <Dialog
        trigger={<Button>Новый объект</Button>}
        title="Новый объект"
        description="Адрес можно изменить позже."
      >
        <input aria-label="Адрес" />
      </Dialog>,
    );
    const opener = screen.getByRole('button', { name: 'Новый объект' });
    await user.click(opener);
    const dialog = screen.getByRole('dialog', { name: 'Новый объект' });
    expect(dialog).toHaveAccessibleDescription('Адрес можно изменить позже.');
    expect(dialog).toContainElement(document.activeElement as HTMLElement);

    await close(user);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(opener).toHaveFocus();
  });

  it('that must be answered has no close button and ignores Escape', async () => {
    const user = userEvent.setup();
    const onOpenChange = vi.fn();
    render(
      <Dialog open onOpenChange={onOpenChange} dismissible={false} title="Согласие на обработку данных">
        <Button>Принять и продолжить</Button>
      </Dialog>,
    );
    expect(screen.queryByRole('button', { name: 'Закрыть' })).toBeNull();
    await user.keyboard('{Escape}');
    expect(onOpenChange).not.toHaveBeenCalled();
    expect(screen.getByRole('dialog')).toBeInTheDocument();
  });
});

describe('ConfirmDialog', () => {
  function Harness({ onConfirm }: { onConfirm: () => Promise<void> }) {
    const [open, setOpen] = useState(true);
    return (
      <ConfirmDialog
        open={open}
        onOpenChange={setOpen}
        title="Удалить лифт?"
        confirmLabel="Удалить"
        tone="danger"
        onConfirm={onConfirm}
      />
    );
  }

  it('keeps the dialog open with the failure message, then closes once the action succeeds', async () => {
    const user = userEvent.setup();
    const onConfirm = vi
      .fn<() => Promise<void>>()
      .mockRejectedValueOnce(new Error('Нет доступа к выбранной компании.'))
      .mockResolvedValueOnce(undefined);
    render(<Harness onConfirm={onConfirm} />);

    await user.click(screen.getByRole('button', { name: 'Удалить' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Нет доступа к выбранной компании.');
    expect(screen.getByRole('alertdialog', { name: 'Удалить лифт?' })).toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: 'Удалить' }));
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    expect(onConfirm).toHaveBeenCalledTimes(2);
  });

  it('cannot be cancelled while the action runs', async () => {
    const user = userEvent.setup();
    let finish = () => {};
    render(<Harness onConfirm={() => new Promise<void>((done) => (finish = done))} />);
    await user.click(screen.getByRole('button', { name: 'Удалить' }));
    expect(screen.getByRole('button', { name: 'Отмена' })).toBeDisabled();
    await user.keyboard('{Escape}');
    expect(screen.getByRole('alertdialog')).toBeInTheDocument();
    finish();
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
  });
});

describe('failed calls', () => {
  it.each([
    ['ErrorState', ErrorState],
    ['InlineError', InlineError],
  ])('%s shows the message and repeats the call with "Повторить"', async (_name, Failure) => {
    const user = userEvent.setup();
    const onRetry = vi.fn();
    const { rerender } = render(<Failure message="Не удалось загрузить объекты." onRetry={onRetry} />);
    expect(screen.getByRole('alert')).toHaveTextContent('Не удалось загрузить объекты.');
    await user.click(screen.getByRole('button', { name: 'Повторить' }));
    expect(onRetry).toHaveBeenCalledOnce();

    rerender(<Failure message="Не удалось загрузить объекты." />);
    expect(screen.queryByRole('button', { name: 'Повторить' })).toBeNull();
  });
});
