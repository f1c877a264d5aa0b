import { cx } from '../../../../core/ui';
import type { SaveNotice } from './useSavedSettings';
import styles from '../settings.module.css';

/** The answer to the last change: a confirmation, or the failure and that the old value is back. */
export function SaveNoticeLine({ notice }: { notice: SaveNotice | null }) {
  return (
    <p
      role={notice?.tone === 'danger' ? 'alert' : 'status'}
      className={cx(styles.notice, notice?.tone === 'danger' && styles.noticeDanger)}
    >
      {notice?.text ?? ''}
    </p>
  );
}
