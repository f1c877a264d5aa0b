// A voided journal row stays in its place, struck through, with the reason beside it.
import type { ReactNode } from 'react';
import { cx } from '../ui';
import styles from './journals.module.css';

/** Class for the row's text that is struck through when voided. */
export function voidedClass(voided: boolean): string | undefined {
  return voided ? styles.voided : undefined;
}

export function VoidedText({
  voided,
  reason,
  children,
}: {
  voided: boolean;
  reason?: string | null;
  children: ReactNode;
}) {
  return (
    <span className={styles.voidedWrap}>
      <span className={cx(voided && styles.voided)} data-voided={voided || undefined}>
        {children}
      </span>
      {voided && reason ? <span className={styles.voidReason}>{reason}</span> : null}
    </span>
  );
}
