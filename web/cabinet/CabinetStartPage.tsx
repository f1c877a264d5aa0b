import { useSession } from '../core/auth';
import { DesktopUpdateDialog } from '../core/desktop';
import styles from './CabinetStartPage.module.css';

const selectSupport = (s: { impersonated: boolean }) => s.impersonated;

// The cabinet's start page until the gate and the workspace are built.
export default function CabinetStartPage() {
  const support = useSession(selectSupport);
  return (
    <main className={styles.page} data-testid="cabinet-start">
      <h1 className={styles.title}>Velmo</h1>
      <p className={styles.text}>Рабочий кабинет и штаб лифтовой компании.</p>
      <DesktopUpdateDialog enabled={!support} />
    </main>
  );
}
