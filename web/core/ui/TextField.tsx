import { useId, useState, type ComponentPropsWithRef, type ReactNode } from 'react';
import { cx } from './cx';
import { FieldNote } from './Field';
import { IconEye, IconEyeOff } from './icons';
import { VisuallyHidden } from './VisuallyHidden';
import fieldStyles from './Field.module.css';
import styles from './TextField.module.css';

export interface TextFieldProps extends Omit<ComponentPropsWithRef<'input'>, 'size'> {
  label: ReactNode;
  /** Keep the label for assistive technology only. */
  labelHidden?: boolean;
  hint?: ReactNode;
  /** An error text; marks the field invalid and replaces the hint. */
  error?: ReactNode;
  /** Marks the field invalid when the error is shown elsewhere (one line for the whole form). */
  invalid?: boolean;
  leftSlot?: ReactNode;
  rightSlot?: ReactNode;
  size?: 'm' | 'l';
}

/** A labelled single-line input; a password field gets a button that shows what was typed. */
export function TextField({
  label,
  labelHidden,
  hint,
  error,
  invalid,
  leftSlot,
  rightSlot,
  size = 'm',
  type = 'text',
  id,
  className,
  disabled,
  'aria-describedby': describedBy,
  ...rest
}: TextFieldProps) {
  const autoId = useId();
  const inputId = id ?? autoId;
  const noteId = `${inputId}-note`;
  const [revealed, setRevealed] = useState(false);
  const isPassword = type === 'password';
  const note = error || hint;
  const labelNode = (
    <label htmlFor={inputId} className={fieldStyles.label}>
      {label}
    </label>
  );

  return (
    <div className={cx(fieldStyles.field, className)}>
      {labelHidden ? <VisuallyHidden>{labelNode}</VisuallyHidden> : labelNode}
      <div
        className={cx(
          styles.control,
          size === 'l' && styles.l,
          (error || invalid) && styles.invalid,
          disabled && styles.disabled,
        )}
      >
        {leftSlot && <span className={styles.slot}>{leftSlot}</span>}
        <input
          id={inputId}
          type={isPassword && revealed ? 'text' : type}
          className={styles.input}
          disabled={disabled}
          aria-invalid={error || invalid ? true : undefined}
          aria-describedby={cx(describedBy, note && noteId) || undefined}
          {...rest}
        />
        {rightSlot && <span className={styles.slot}>{rightSlot}</span>}
        {isPassword && (
          <button
            type="button"
            className={styles.toggle}
            aria-label={revealed ? 'Скрыть пароль' : 'Показать пароль'}
            aria-controls={inputId}
            disabled={disabled}
            onClick={() => setRevealed((shown) => !shown)}
          >
            {revealed ? <IconEyeOff size={18} /> : <IconEye size={18} />}
          </button>
        )}
      </div>
      <FieldNote id={noteId} error={error} hint={hint} />
    </div>
  );
}
