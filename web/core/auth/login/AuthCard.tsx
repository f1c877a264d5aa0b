// The frame of the pages beside sign-in (setting a password, joining a team): the brand, one card with
// a heading that takes focus when the page's state changes, and the form below it.
import { useEffect, useRef, type ReactNode } from 'react';
import { BrandMark } from '../../ui';
import styles from './LoginForm.module.css';
import own from './Registration.module.css';

export function AuthCard({
  heading,
  description,
  stage,
  children,
}: {
  heading: ReactNode;
  description?: ReactNode;
  /** Focus moves to the heading whenever this changes (not on the first render). */
  stage: string;
  children: ReactNode;
}) {
  const ref = useRef<HTMLHeadingElement>(null);
  const first = useRef(true);
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    ref.current?.focus();
  }, [stage]);
  return (
    <div className={styles.page}>
      <header className={styles.header}>
        <a href="/" className={styles.brandLink} aria-label="Velmo, на главную">
          <BrandMark />
        </a>
        <a href="/login/" className={styles.homeLink}>
          Вход
        </a>
      </header>
      <main className={styles.main}>
        <div className={`${styles.card} ${own.narrow}`}>
          <section className={styles.formColumn} aria-labelledby="auth-heading" data-stage={stage}>
            <h1 id="auth-heading" ref={ref} tabIndex={-1} className={styles.heading}>
              {heading}
            </h1>
            {description && <p className={styles.description}>{description}</p>}
            {children}
          </section>
        </div>
      </main>
    </div>
  );
}
