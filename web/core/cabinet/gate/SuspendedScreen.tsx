import { sessionStore } from '../../auth/sessionStore';
import { Button } from '../../ui';
import { GateScreen } from './GateScreen';
import styles from './GateScreen.module.css';

export function SuspendedScreen() {
  return (
    <GateScreen
      testId="company-suspended"
      title="Доступ компании приостановлен"
      text="Обратитесь к администратору компании или в поддержку, чтобы восстановить доступ."
    >
      <div className={styles.actions}>
        <Button onClick={() => void sessionStore.logout()}>Выйти</Button>
      </div>
    </GateScreen>
  );
}
