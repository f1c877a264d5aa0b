import { sessionStore } from '../../auth/sessionStore';
import { Button } from '../../ui';
import styles from './SupportBanner.module.css';

/** Shown while a service operator looks at the company's cabinet in support mode. */
export function SupportBanner() {
  return (
    <div className={styles.banner} role="status">
      <p className={styles.text}>
        Режим поддержки: вы смотрите кабинет клиента как оператор платформы — только чтение, сессия 15 минут.
      </p>
      <Button size="s" variant="secondary" onClick={() => sessionStore.exitImpersonation()}>
        Выйти из режима
      </Button>
    </div>
  );
}
