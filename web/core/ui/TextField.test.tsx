import { describe, expect, it, vi } from 'vitest';
import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createRef } from 'react';
import { TextField } from './TextField';
import { Button } from './Button';

describe('TextField', () => {
  it('shows and hides a password with a button that says what it will do', async () => {
    const user = userEvent.setup();
    render(<TextField label="Пароль" type="password" defaultValue="s3cret" />);
    const input = screen.getByLabelText('Пароль');
    expect(input).toHaveAttribute('type', 'password');

    await user.click(screen.getByRole('button', { name: 'Показать пароль' }));
    expect(input).toHaveAttribute('type', 'text');
    expect(input).toHaveValue('s3cret');

    await user.click(screen.getByRole('button', { name: 'Скрыть пароль' }));
    expect(input).toHaveAttribute('type', 'password');
  });

  it('never submits its form with the visibility button', async () => {
    const user = userEvent.setup();
    const submit = vi.fn((event: SubmitEvent) => event.preventDefault());
    render(
      <form onSubmit={(event) => submit(event.nativeEvent as SubmitEvent)}>
        <TextField label="Пароль" type="password" />
      </form>,
    );
    await user.click(screen.getByRole('button', { name: 'Показать пароль' }));
    expect(submit).not.toHaveBeenCalled();
  });

  it('has no visibility button on other fields, and hands its input to a ref for focus moves', () => {
    const ref = createRef<HTMLInputElement>();
    render(<TextField label="Почта" type="email" ref={ref} />);
    expect(screen.queryByRole('button')).toBeNull();
    ref.current?.focus();
    expect(screen.getByLabelText('Почта')).toHaveFocus();
  });

  it('describes the field by its error in place of its hint, and marks it invalid', () => {
    const { rerender } = render(<TextField label="Почта" hint="Почта аккаунта Velmo" />);
    const input = screen.getByLabelText('Почта');
    expect(input).toHaveAccessibleDescription('Почта аккаунта Velmo');
    expect(input).not.toHaveAttribute('aria-invalid');

    rerender(<TextField label="Почта" hint="Почта аккаунта Velmo" error="Введите адрес почты." />);
    expect(input).toHaveAccessibleDescription('Введите адрес почты.');
    expect(input).toHaveAttribute('aria-invalid', 'true');
  });
});

describe('Button', () => {
  it('while loading keeps focus, ignores presses and the form submit, and reads the loading label', async () => {
    const user = userEvent.setup();
    const submit = vi.fn((event: Event) => event.preventDefault());
    const { rerender } = render(
      <form onSubmit={(event) => submit(event.nativeEvent)}>
        <TextField label="Почта" />
        <Button type="submit" loadingLabel="Вход…">
          Войти
        </Button>
      </form>,
    );
    const button = screen.getByRole('button', { name: 'Войти' });
    await user.click(button);
    expect(submit).toHaveBeenCalledTimes(1);

    rerender(
      <form onSubmit={(event) => submit(event.nativeEvent)}>
        <TextField label="Почта" />
        <Button type="submit" loading loadingLabel="Вход…">
          Войти
        </Button>
      </form>,
    );
    expect(button).toHaveAccessibleName('Вход…');
    expect(button).toHaveAttribute('aria-busy', 'true');
    expect(button).not.toBeDisabled();
    await user.click(button);
    await user.type(screen.getByLabelText('Почта'), 'a{Enter}');
    expect(submit).toHaveBeenCalledTimes(1);
  });
});
