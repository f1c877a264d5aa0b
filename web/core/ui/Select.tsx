import * as RadixSelect from '@radix-ui/react-select';
import { useId, type ReactNode } from 'react';
import { cx } from './cx';
import { FieldNote } from './Field';
import { IconCheck, IconChevronDown, IconChevronUp } from './icons';
import { VisuallyHidden } from './VisuallyHidden';
import fieldStyles from './Field.module.css';
import menuStyles from './Menu.module.css';
import styles from './Select.module.css';

export interface SelectOption {
  /** Must not be empty: an empty value means "nothing chosen". */
  value: string;
  label: ReactNode;
  disabled?: boolean;
}

export interface SelectProps {
  label: ReactNode;
  labelHidden?: boolean;
  options: readonly SelectOption[];
  value?: string;
  defaultValue?: string;
  onValueChange?(value: string): void;
  placeholder?: string;
  hint?: ReactNode;
  error?: ReactNode;
  disabled?: boolean;
  required?: boolean;
  name?: string;
  id?: string;
  className?: string;
}

/** A choice of one value from a short list. */
export function Select({
  label,
  labelHidden,
  options,
  placeholder = 'Выберите…',
  hint,
  error,
  id,
  className,
  ...rest
}: SelectProps) {
  const autoId = useId();
  const triggerId = id ?? autoId;
  const labelId = `${triggerId}-label`;
  const noteId = `${triggerId}-note`;
  const labelNode = (
    <label id={labelId} htmlFor={triggerId} className={fieldStyles.label}>
      {label}
    </label>
  );
  return (
    <div className={cx(fieldStyles.field, className)}>
      {labelHidden ? <VisuallyHidden>{labelNode}</VisuallyHidden> : labelNode}
      <RadixSelect.Root {...rest}>
        <RadixSelect.Trigger
          id={triggerId}
          className={cx(styles.trigger, error && styles.invalid)}
          aria-labelledby={labelId}
          aria-invalid={error ? true : undefined}
          aria-describedby={error || hint ? noteId : undefined}
        >
          <span className={styles.value}>
            <RadixSelect.Value placeholder={placeholder} />
          </span>
          <RadixSelect.Icon className={styles.chevron}>
            <IconChevronDown size={18} />
          </RadixSelect.Icon>
        </RadixSelect.Trigger>
        <RadixSelect.Portal>
          <RadixSelect.Content className={styles.content} position="popper" sideOffset={6}>
            <RadixSelect.ScrollUpButton className={styles.scroll}>
              <IconChevronUp size={16} />
            </RadixSelect.ScrollUpButton>
            <RadixSelect.Viewport>
              {options.map((option) => (
                <RadixSelect.Item
                  key={option.value}
                  value={option.value}
                  disabled={option.disabled}
                  className={menuStyles.item}
                >
                  <RadixSelect.ItemText>{option.label}</RadixSelect.ItemText>
                  <RadixSelect.ItemIndicator className={menuStyles.indicator}>
                    <IconCheck size={16} />
                  </RadixSelect.ItemIndicator>
                </RadixSelect.Item>
              ))}
            </RadixSelect.Viewport>
            <RadixSelect.ScrollDownButton className={styles.scroll}>
              <IconChevronDown size={16} />
            </RadixSelect.ScrollDownButton>
          </RadixSelect.Content>
        </RadixSelect.Portal>
      </RadixSelect.Root>
      <FieldNote id={noteId} error={error} hint={hint} />
    </div>
  );
}
