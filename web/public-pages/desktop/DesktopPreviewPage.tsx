// The desktop edition's welcome screen.
import { InAppLink } from '../../core/navigation/InAppLink';
import { buttonClassName } from '../../core/ui';
import styles from './DesktopPreviewPage.module.css';

const features = [
  { title: 'Кабинет компании', icon: 'cabinet' },
  { title: 'Мессенджер во вкладке', icon: 'chat' },
] as const;

function FeatureIcon({ kind }: { kind: 'cabinet' | 'chat' }) {
  return (
    <svg width={20} height={20} viewBox="0 0 24 24" aria-hidden="true" focusable="false">
      {kind === 'cabinet' ? <path d="M4 5h16v14H4zM4 9h16M9 9v10" /> : <path d="M5 5h14v10H9l-4 4z" />}
    </svg>
  );
}

export default function DesktopPreviewPage() {
  return (
    <main className={styles.page}>
      <div className={styles.panel}>
        <span className={styles.wordmark}>Velmo</span>
        <h1 className={styles.heading}>Работа и общение в одном окне</h1>
        <p className={styles.text}>
          Объекты, заявки и документы в кабинете. Переписка и звонки в мессенджере.
        </p>
        <ul className={styles.features}>
          {features.map((feature) => (
            <li key={feature.title} className={styles.feature}>
              <span className={styles.featureIcon}>
                <FeatureIcon kind={feature.icon} />
              </span>
              {feature.title}
            </li>
          ))}
        </ul>
        <InAppLink href="/cabinet/" className={buttonClassName({ size: 'l', fullWidth: true })}>
          Открыть Velmo
        </InAppLink>
        <p className={styles.note}>Для входа подходит аккаунт Velmo.</p>
      </div>
    </main>
  );
}
