import * as RadixCheckbox from '@radix-ui/react-checkbox';
import { useId, type ReactNode } from 'react';
import { cx } from './cx';
import { IconCheck, IconMinus } from './icons';
import styles from './Checkbox.module.css';

export type CheckedState = boolean | 'indeterminate';

export interface CheckboxProps {
  label: ReactNode;
  description?: ReactNode;
  checked?: CheckedState;
  defaultChecked?: CheckedState;
  onCheckedChange?(checked: CheckedState): void;
  disabled?: boolean;
  required?: boolean;
  name?: string;
  value?: string;
  id?: string;
  className?: string;
}

export function Checkbox({ label, description, id, className, disabled, ...rest }: CheckboxProps) {
  const autoId = useId();
  const boxId = id ?? autoId;
  const descriptionId = `${boxId}-description`;
  return (
    <div className={cx(styles.row, disabled && styles.disabled, className)}>
      <RadixCheckbox.Root
        id={boxId}
        className={styles.box}
        disabled={disabled}
        aria-describedby={description ? descriptionId : undefined}
        {...rest}
      >
        <RadixCheckbox.Indicator>
          {rest.checked === 'indeterminate' ? (
            <IconMinus size={14} strokeWidth={2.6} />
          ) : (
            <IconCheck size={14} strokeWidth={2.6} />
          )}
        </RadixCheckbox.Indicator>
      </RadixCheckbox.Root>
      <span className={styles.text}>
        <label htmlFor={boxId} className={styles.label}>
          {label}
        </label>
        {description && (
          <span id={descriptionId} className={styles.description}>
            {description}
          </span>
        )}
      </span>
    </div>
  );
}
