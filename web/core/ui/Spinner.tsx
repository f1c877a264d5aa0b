import { cx } from './cx';
import { VisuallyHidden } from './VisuallyHidden';
import styles from './Spinner.module.css';

export interface SpinnerProps {
  size?: 's' | 'm' | 'l';
  /** Read to assistive technology; pass null for a spinner inside a control that speaks for itself. */
  label?: string | null;
  className?: string;
}

/** A turning ring for work in progress. */
export function Spinner({ size = 'm', label = 'Загрузка…', className }: SpinnerProps) {
  const ring = <span className={cx(styles.spinner, styles[size], label === null && className)} aria-hidden />;
  if (label === null) return ring;
  return (
    <span role="status" className={cx(styles.status, className)}>
      {ring}
      <VisuallyHidden>{label}</VisuallyHidden>
    </span>
  );
}
