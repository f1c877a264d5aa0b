import { describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { CodeInput } from './CodeInput';

function Harness({ initial = '', onComplete }: { initial?: string; onComplete?: (code: string) => void }) {
  const [code, setCode] = useState(initial);
  return (
    <>
      <CodeInput value={code} onChange={setCode} onComplete={onComplete} />
      <output data-testid="code">{code}</output>
    </>
  );
}

const cell = (n: number) => screen.getByRole('textbox', { name: `Цифра ${n} из 6` });
const code = () => screen.getByTestId('code').textContent;

describe('CodeInput', () => {
  it('asks for digits with the numeric keyboard and offers one-time-code autofill on the first cell', () => {
    render(<Harness />);
    expect(screen.getByRole('group', { name: 'Код подтверждения' })).toBeInTheDocument();
    expect(cell(1)).toHaveAttribute('inputmode', 'numeric');
    expect(cell(1)).toHaveAttribute('autocomplete', 'one-time-code');
    expect(cell(4)).toHaveAttribute('autocomplete', 'off');
  });

  it('moves to the next cell after each digit and ignores other characters', async () => {
    const user = userEvent.setup();
    const onComplete = vi.fn();
    render(<Harness onComplete={onComplete} />);
    await user.click(cell(1));
    await user.keyboard('1a2 3');
    expect(code()).toBe('123');
    expect(cell(4)).toHaveFocus();
    await user.keyboard('456');
    expect(code()).toBe('123456');
    expect(onComplete).toHaveBeenCalledOnce();
    expect(onComplete).toHaveBeenCalledWith('123456');
  });

  it.each([
    ['a whole code into the first cell', 1, '123456', '123456', 6],
    ['a formatted code ("123 456") anywhere', 3, '123 456', '123456', 6],
    ['a longer text, keeping six digits', 1, 'Код: 987654321', '987654', 6],
    ['a part of a code from the focused cell on', 3, '78', '1278', 5],
  ])('pastes %s', async (_case, into, text, expected, focused) => {
    const user = userEvent.setup();
    render(<Harness initial="12" />);
    cell(into).focus();
    await user.paste(text);
    expect(code()).toBe(expected);
    expect(cell(focused)).toHaveFocus();
  });

  it('takes a code autofilled into one cell as a whole', () => {
    const onComplete = vi.fn();
    render(<Harness onComplete={onComplete} />);
    fireEvent.change(cell(1), { target: { value: '424242' } });
    expect(code()).toBe('424242');
    expect(onComplete).toHaveBeenCalledWith('424242');
  });

  it('Backspace clears a filled cell in place, and on an empty cell goes back and clears that one', async () => {
    const user = userEvent.setup();
    render(<Harness initial="1234" />);
    cell(4).focus();
    await user.keyboard('{Backspace}');
    expect(code()).toBe('123');
    expect(cell(4)).toHaveFocus();
    await user.keyboard('{Backspace}');
    expect(code()).toBe('12');
    expect(cell(3)).toHaveFocus();
    await user.keyboard('{Backspace}{Backspace}{Backspace}');
    expect(code()).toBe('');
    expect(cell(1)).toHaveFocus();
  });

  it('replaces a digit typed over a filled cell', async () => {
    const user = userEvent.setup();
    render(<Harness initial="1234" />);
    await user.click(cell(2));
    await user.keyboard('9');
    expect(code()).toBe('1934');
    expect(cell(3)).toHaveFocus();
  });

  it('sends a click past the typed digits to the first empty cell, and tabs into that cell only', async () => {
    const user = userEvent.setup();
    render(<Harness initial="12" />);
    await user.click(cell(6));
    expect(cell(3)).toHaveFocus();
    expect(cell(3)).toHaveAttribute('tabindex', '0');
    expect(cell(1)).toHaveAttribute('tabindex', '-1');
  });

  it('marks the cells invalid and tells the error', () => {
    render(<CodeInput value="" onChange={() => undefined} error="Введите код подтверждения." />);
    expect(cell(1)).toHaveAttribute('aria-invalid', 'true');
    expect(screen.getByRole('group')).toHaveAccessibleDescription('Введите код подтверждения.');
  });
});
