import type { ReactNode } from 'react';
import styles from './GateScreen.module.css';

export interface GateScreenProps {
  title: string;
  text: ReactNode;
  children?: ReactNode;
  testId?: string;
}

/** A full-page card in place of the cabinet: why it does not open and the way on. */
export function GateScreen({ title, text, children, testId }: GateScreenProps) {
  return (
    <main className={styles.page} data-testid={testId}>
      <section className={styles.card} aria-labelledby="gate-title">
        <h1 id="gate-title" className={styles.title}>
          {title}
        </h1>
        <div className={styles.text}>{text}</div>
        {children && <div className={styles.body}>{children}</div>}
      </section>
    </main>
  );
}
