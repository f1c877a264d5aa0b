import type { ReactNode } from 'react';
import { cx } from './cx';
import { IconInbox } from './icons';
import styles from './EmptyState.module.css';

export interface EmptyStateProps {
  title: ReactNode;
  text?: ReactNode;
  icon?: ReactNode;
  /** The next step, usually a Button. */
  action?: ReactNode;
  className?: string;
}

/** What a list or a page shows when it has nothing yet, and what to do about it. */
export function EmptyState({
  title,
  text,
  icon = <IconInbox size={24} />,
  action,
  className,
}: EmptyStateProps) {
  return (
    <div className={cx(styles.empty, className)}>
      {icon && (
        <span className={styles.icon} aria-hidden>
          {icon}
        </span>
      )}
      <p className={styles.title}>{title}</p>
      {text && <p className={styles.text}>{text}</p>}
      {action && <div className={styles.action}>{action}</div>}
    </div>
  );
}
