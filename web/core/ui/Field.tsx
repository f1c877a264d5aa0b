import type { ReactNode } from 'react';
import { IconAlertCircle } from './icons';
import styles from './Field.module.css';

/** The line under a field: its error when there is one, else its hint. */
export function FieldNote({ id, error, hint }: { id: string; error?: ReactNode; hint?: ReactNode }) {
  if (error) {
    return (
      <p id={id} className={styles.error}>
        <IconAlertCircle size={16} />
        <span>{error}</span>
      </p>
    );
  }
  if (hint) {
    return (
      <p id={id} className={styles.hint}>
        {hint}
      </p>
    );
  }
  return null;
}
