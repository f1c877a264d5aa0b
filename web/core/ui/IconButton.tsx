import type { ComponentProps, ReactNode } from 'react';
import { cx } from './cx';
import { Tooltip } from './Tooltip';
import styles from './IconButton.module.css';

export interface IconButtonProps extends Omit<ComponentProps<'button'>, 'children'> {
  /** The button's name for assistive technology, also shown as its tooltip. */
  label: string;
  icon: ReactNode;
  variant?: 'ghost' | 'secondary';
  size?: 's' | 'm' | 'l';
  /** Show the label as a tooltip on hover and focus. */
  tooltip?: boolean;
}

/** A button that shows only an icon; its label names it. */
export function IconButton({
  label,
  icon,
  variant = 'ghost',
  size = 'm',
  tooltip = true,
  type = 'button',
  className,
  ...rest
}: IconButtonProps) {
  const button = (
    <button
      type={type}
      aria-label={label}
      className={cx(styles.button, styles[size], variant === 'secondary' && styles.secondary, className)}
      {...rest}
    >
      {icon}
    </button>
  );
  return tooltip ? <Tooltip content={label}>{button}</Tooltip> : button;
}
