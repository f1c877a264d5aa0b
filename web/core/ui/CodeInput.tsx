import {
  useId,
  useImperativeHandle,
  useRef,
  type ClipboardEvent,
  type KeyboardEvent,
  type MouseEvent,
  type ReactNode,
  type Ref,
} from 'react';
import { cx } from './cx';
import { FieldNote } from './Field';
import { VisuallyHidden } from './VisuallyHidden';
import fieldStyles from './Field.module.css';
import styles from './CodeInput.module.css';

export interface CodeInputHandle {
  /** Focuses the first empty cell (the last one when the code is complete). */
  focus(): void;
}

export interface CodeInputProps {
  /** The digits typed so far, without gaps. */
  value: string;
  onChange(value: string): void;
  /** Called once every cell holds a digit. */
  onComplete?(value: string): void;
  length?: number;
  label?: ReactNode;
  labelHidden?: boolean;
  hint?: ReactNode;
  error?: ReactNode;
  /** Marks the cells invalid when the error is shown elsewhere. */
  invalid?: boolean;
  disabled?: boolean;
  autoFocus?: boolean;
  id?: string;
  className?: string;
  ref?: Ref<CodeInputHandle>;
}

const onlyDigits = (text: string) => text.replace(/\D+/g, '');

/**
 * A one-time code typed digit by digit: each cell takes one digit and moves on, a pasted or
 * autofilled code fills the cells at once, Backspace on an empty cell goes back and clears it.
 */
export function CodeInput({
  value,
  onChange,
  onComplete,
  length = 6,
  label = 'Код подтверждения',
  labelHidden,
  hint,
  error,
  invalid,
  disabled,
  autoFocus,
  id,
  className,
  ref,
}: CodeInputProps) {
  const autoId = useId();
  const baseId = id ?? autoId;
  const labelId = `${baseId}-label`;
  const noteId = `${baseId}-note`;
  const cells = useRef<Array<HTMLInputElement | null>>([]);
  const digits = onlyDigits(value).slice(0, length);

  const focusCell = (index: number) => {
    const cell = cells.current[Math.max(0, Math.min(length - 1, index))];
    cell?.focus();
    cell?.select();
  };

  useImperativeHandle(ref, () => ({ focus: () => focusCell(digits.length) }));

  const commit = (next: string) => {
    const code = next.slice(0, length);
    if (code === digits) return;
    onChange(code);
    if (code.length === length) onComplete?.(code);
  };

  // Writes typed or pasted digits from a cell on, over what was there.
  const put = (index: number, typed: string) => {
    const at = Math.min(index, digits.length);
    commit(digits.slice(0, at) + typed + digits.slice(at + typed.length));
    focusCell(at + typed.length);
  };

  const removeAt = (index: number) => commit(digits.slice(0, index) + digits.slice(index + 1));

  const handleInput = (index: number, raw: string) => {
    let typed = onlyDigits(raw);
    const old = digits[index];
    // A digit typed into a filled cell arrives beside the old one; keep only the new digit.
    if (old !== undefined && typed.length === 2 && typed.includes(old)) {
      typed = typed[0] === old ? typed[1] : typed[0];
    }
    if (typed === '') {
      if (old !== undefined && raw === '') removeAt(index);
      return;
    }
    // A whole code at once (autofill on phones) starts at the first cell.
    put(typed.length >= length ? 0 : index, typed.slice(0, length));
  };

  const handlePaste = (index: number, event: ClipboardEvent<HTMLInputElement>) => {
    event.preventDefault();
    const pasted = onlyDigits(event.clipboardData.getData('text'));
    if (pasted) put(pasted.length >= length ? 0 : index, pasted.slice(0, length));
  };

  const handleKeyDown = (index: number, event: KeyboardEvent<HTMLInputElement>) => {
    switch (event.key) {
      case 'Backspace':
        event.preventDefault();
        if (digits[index] !== undefined) {
          removeAt(index);
          focusCell(Math.min(index, digits.length - 1));
        } else if (index > 0) {
          removeAt(index - 1);
          focusCell(index - 1);
        }
        break;
      case 'Delete':
        event.preventDefault();
        if (digits[index] !== undefined) removeAt(index);
        break;
      case 'ArrowLeft':
        event.preventDefault();
        focusCell(index - 1);
        break;
      case 'ArrowRight':
        event.preventDefault();
        focusCell(Math.min(index + 1, digits.length));
        break;
      case 'Home':
        event.preventDefault();
        focusCell(0);
        break;
      case 'End':
        event.preventDefault();
        focusCell(digits.length);
        break;
    }
  };

  // Cells fill in order: a click past the typed digits lands on the first empty cell.
  const handleMouseDown = (index: number, event: MouseEvent<HTMLInputElement>) => {
    if (index <= digits.length) return;
    event.preventDefault();
    focusCell(digits.length);
  };
  // One cell is in the tab order: the one that takes the next digit.
  const current = Math.min(digits.length, length - 1);

  const note = error || hint;
  const labelNode = (
    <span id={labelId} className={fieldStyles.label}>
      {label}
    </span>
  );

  return (
    <div className={cx(fieldStyles.field, className)}>
      {labelHidden ? <VisuallyHidden>{labelNode}</VisuallyHidden> : labelNode}
      <div
        role="group"
        aria-labelledby={labelId}
        aria-describedby={note ? noteId : undefined}
        className={cx(styles.cells, (error || invalid) && styles.invalid)}
      >
        {Array.from({ length }, (_, index) => (
          <input
            key={index}
            ref={(cell) => {
              cells.current[index] = cell;
            }}
            id={index === 0 ? baseId : undefined}
            className={cx(
              styles.cell,
              digits[index] !== undefined && styles.filled,
              length === 6 && index === 3 && styles.split,
            )}
            type="text"
            inputMode="numeric"
            pattern="[0-9]*"
            autoComplete={index === 0 ? 'one-time-code' : 'off'}
            tabIndex={index === current ? 0 : -1}
            autoFocus={autoFocus && index === current}
            aria-label={`Цифра ${index + 1} из ${length}`}
            aria-invalid={error || invalid ? true : undefined}
            disabled={disabled}
            value={digits[index] ?? ''}
            onChange={(event) => handleInput(index, event.target.value)}
            onPaste={(event) => handlePaste(index, event)}
            onKeyDown={(event) => handleKeyDown(index, event)}
            onMouseDown={(event) => handleMouseDown(index, event)}
            onFocus={(event) => event.target.select()}
          />
        ))}
      </div>
      <FieldNote id={noteId} error={error} hint={hint} />
    </div>
  );
}
