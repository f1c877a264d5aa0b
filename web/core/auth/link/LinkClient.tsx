// "/link/": what a phone camera opens from the sign-in page's QR code. The mobile application
// handles the link itself; this page explains the way there.
import { useMemo } from 'react';
import { BrandMark, buttonClassName, IconSmartphone } from '../../ui';
import styles from './LinkClient.module.css';

/** The mobile application's own address for a link token. */
export function appLinkAddress(token: string): string {
  return `velmo://link?dl=${encodeURIComponent(token)}`;
}

const steps = [
  'Откройте приложение Velmo.',
  'Нажмите «Сканировать» на главной или в поиске.',
  'Наведите камеру на QR-код на экране входа.',
];

export default function LinkClient() {
  const token = useMemo(() => new URLSearchParams(window.location.search).get('dl') ?? '', []);
  return (
    <div className={styles.page}>
      <main className={styles.card}>
        <BrandMark size={28} />
        <span className={styles.icon} aria-hidden>
          <IconSmartphone size={28} />
        </span>
        <h1 className={styles.heading}>Вход по QR-коду</h1>
        {token && (
          <a className={buttonClassName({ size: 'l', fullWidth: true })} href={appLinkAddress(token)}>
            Открыть в приложении
          </a>
        )}
        <ol className={styles.steps}>
          {steps.map((text) => (
            <li key={text}>{text}</li>
          ))}
        </ol>
        <p className={styles.hint}>
          Еще нет приложения? Установите Velmo и войдите на телефоне, затем повторите.
        </p>
      </main>
    </div>
  );
}
