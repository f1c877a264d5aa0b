// What a settings page shows before its values are there: the loading line, or the failure and a retry.
import { Button, InlineError, Spinner } from '../../../../core/ui';
import styles from '../settings.module.css';

export function SettingsLoading({ text }: { text: string }) {
  return (
    <p className={styles.muted} role="status">
      <Spinner size="s" label={null} /> {text}
    </p>
  );
}

export function SettingsLoadFailed({ text, onRetry }: { text: string; onRetry(): void }) {
  return (
    <>
      <InlineError message={text} />
      <div>
        <Button size="s" variant="secondary" onClick={onRetry}>
          Повторить загрузку
        </Button>
      </div>
    </>
  );
}
