import { buttonClassName } from '../../ui';
import { staffAddress } from '../../auth/pageNavigation';
import { GateScreen } from './GateScreen';
import styles from './GateScreen.module.css';

export function SupportFailedScreen() {
  return (
    <GateScreen
      testId="support-failed"
      title="Сессия поддержки не открылась"
      text="Токен доступа уже использован или истек. Вернитесь в штаб и нажмите «Войти как компанию» еще раз — ссылка одноразовая и действует 15 минут."
    >
      <div className={styles.actions}>
        <a className={buttonClassName()} href={staffAddress}>
          Вернуться в штаб
        </a>
      </div>
    </GateScreen>
  );
}
