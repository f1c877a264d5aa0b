import type { ComponentProps, MouseEvent, ReactNode } from 'react';
import { cx } from './cx';
import { Spinner } from './Spinner';
import { VisuallyHidden } from './VisuallyHidden';
import styles from './Button.module.css';

export type ButtonVariant = 'primary' | 'secondary' | 'ghost' | 'danger' | 'link';
export type ButtonSize = 's' | 'm' | 'l';

export interface ButtonStyleOptions {
  variant?: ButtonVariant;
  size?: ButtonSize;
  fullWidth?: boolean;
}

/** The button look for other elements, such as a link that acts as the page's main action. */
export function buttonClassName({
  variant = 'primary',
  size = 'm',
  fullWidth,
}: ButtonStyleOptions = {}): string {
  return cx(
    styles.button,
    variant !== 'link' && styles[size],
    styles[variant],
    fullWidth && styles.fullWidth,
  );
}

export interface ButtonProps extends ComponentProps<'button'>, ButtonStyleOptions {
  /** A request runs: the button shows a spinner and ignores presses, but keeps focus. */
  loading?: boolean;
  /** What assistive technology reads while loading, such as "Вход…". */
  loadingLabel?: string;
  /** Icon before the label. */
  icon?: ReactNode;
  /** Icon after the label. */
  iconEnd?: ReactNode;
}

export function Button({
  variant = 'primary',
  size = 'm',
  fullWidth,
  loading = false,
  loadingLabel = 'Загрузка…',
  icon,
  iconEnd,
  type = 'button',
  className,
  children,
  onClick,
  disabled,
  ...rest
}: ButtonProps) {
  // While loading the button stays focusable (aria-disabled rather than disabled), so focus is not
  // lost to the page; presses, including a form's submit, are swallowed here.
  const handleClick = (event: MouseEvent<HTMLButtonElement>) => {
    if (loading) {
      event.preventDefault();
      return;
    }
    onClick?.(event);
  };
  return (
    <button
      type={type}
      className={cx(buttonClassName({ variant, size, fullWidth }), loading && styles.loading, className)}
      disabled={disabled}
      aria-disabled={loading || undefined}
      aria-busy={loading || undefined}
      onClick={handleClick}
      {...rest}
    >
      <span className={styles.content} aria-hidden={loading || undefined}>
        {icon && <span className={styles.icon}>{icon}</span>}
        {children}
        {iconEnd && <span className={styles.icon}>{iconEnd}</span>}
      </span>
      {loading && (
        <>
          <span className={styles.spinner}>
            <Spinner size={size === 'l' ? 'm' : 's'} label={null} />
          </span>
          <VisuallyHidden>{loadingLabel}</VisuallyHidden>
        </>
      )}
    </button>
  );
}
