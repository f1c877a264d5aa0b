import { Button } from './Button';
import { cx } from './cx';
import { IconAlertCircle, IconRefresh } from './icons';
import styles from './ErrorState.module.css';

export interface FailedCallProps {
  /** The failure as the person should read it, in Russian. */
  message: string;
  /** Repeats the failed call; without it no button is shown. */
  onRetry?: () => void;
  className?: string;
}

const retryLabel = 'Повторить';

/** A failed load in place of the content it should have shown. */
export function ErrorState({
  message,
  onRetry,
  title = 'Не удалось загрузить',
  className,
}: FailedCallProps & { title?: string }) {
  return (
    <div role="alert" className={cx(styles.block, className)}>
      <span className={styles.blockIcon} aria-hidden>
        <IconAlertCircle size={22} />
      </span>
      <p className={styles.title}>{title}</p>
      <p className={styles.message}>{message}</p>
      {onRetry && (
        <Button variant="secondary" icon={<IconRefresh size={18} />} onClick={onRetry}>
          {retryLabel}
        </Button>
      )}
    </div>
  );
}

/** A failed call as one line inside a form, a dialog or a panel. */
export function InlineError({ message, onRetry, className }: FailedCallProps) {
  return (
    <div role="alert" className={cx(styles.inline, className)}>
      <span className={styles.inlineIcon} aria-hidden>
        <IconAlertCircle size={16} />
      </span>
      <p className={styles.inlineText}>{message}</p>
      {onRetry && (
        <button type="button" className={styles.retry} onClick={onRetry}>
          {retryLabel}
        </button>
      )}
    </div>
  );
}
