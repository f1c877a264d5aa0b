import { buttonClassName } from '../ui/Button';
import styles from './StatusPage.module.css';

export interface StatusPageProps {
  code: string;
  title: string;
  text: string;
  action: { label: string; href?: string; onClick?: () => void };
}

/** The site's status pages: a code, what happened and one way on. */
export function StatusPage({ code, title, text, action }: StatusPageProps) {
  return (
    <main className={styles.page}>
      <div className={styles.card}>
        <div className={styles.code}>{code}</div>
        <h1 className={styles.title}>{title}</h1>
        <p className={styles.text}>{text}</p>
        {action.href ? (
          <a className={buttonClassName({ size: 'l' })} href={action.href}>
            {action.label}
          </a>
        ) : (
          <button type="button" className={buttonClassName({ size: 'l' })} onClick={action.onClick}>
            {action.label}
          </button>
        )}
      </div>
    </main>
  );
}
