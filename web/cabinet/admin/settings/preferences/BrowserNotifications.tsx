// "Уведомления в браузере": the browser's permission and the switch for sounds, push and call notices.
import { useState } from 'react';
import {
  activePushAccount,
  browserNotifyOn,
  pushAvailable,
  setBrowserNotify,
  syncWebPush,
} from '../../../../core/notifications';
import { Button, Switch } from '../../../../core/ui';
import styles from '../settings.module.css';

const rowLabel = 'Уведомления в браузере';

function syncActiveAccount() {
  const account = activePushAccount();
  if (account && pushAvailable()) void syncWebPush(account);
}

export function BrowserNotifications() {
  const [permission, setPermission] = useState<NotificationPermission | null>(() =>
    typeof Notification === 'undefined' ? null : Notification.permission,
  );
  const [on, setOn] = useState(() => browserNotifyOn());
  const [refused, setRefused] = useState(false);
  if (permission === null) return null;

  const ask = async () => {
    let answer: NotificationPermission;
    try {
      answer = await Notification.requestPermission();
    } catch {
      answer = Notification.permission;
    }
    setPermission(answer);
    if (answer === 'granted') {
      setBrowserNotify(true);
      setOn(true);
      syncActiveAccount();
    } else if (answer === 'denied') {
      setRefused(true);
    }
  };

  if (permission === 'granted') {
    return (
      <Switch
        label={rowLabel}
        description="Звуки, уведомления о сообщениях и звонках"
        checked={on}
        onCheckedChange={(checked) => {
          setBrowserNotify(checked);
          setOn(checked);
          syncActiveAccount();
        }}
      />
    );
  }
  return (
    <div className={styles.row}>
      <div className={styles.rowText}>
        <span>{rowLabel}</span>
        {permission === 'denied' && (
          <span className={styles.muted}>
            {refused
              ? 'Уведомления заблокированы в браузере — разрешите их в настройках сайта.'
              : 'Заблокировано в браузере'}
          </span>
        )}
      </div>
      {permission === 'default' && (
        <Button size="s" variant="secondary" onClick={() => void ask()}>
          Разрешить
        </Button>
      )}
    </div>
  );
}
