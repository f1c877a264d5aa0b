// "Типы уведомлений": which notifications the person receives.
import { usersApi } from '../../../../core/api';
import { Switch } from '../../../../core/ui';
import { useSavedSettings } from '../shared/useSavedSettings';
import { SaveNoticeLine } from '../shared/SaveNoticeLine';
import { SettingsLoadFailed, SettingsLoading } from '../shared/SettingsLoadState';
import { preferenceRows, readPreferences, type Preferences } from './preferenceTypes';
import styles from '../settings.module.css';

export function NotificationTypes() {
  const settings = useSavedSettings<Preferences>({
    load: async () => readPreferences(await usersApi.notificationPrefs()),
    save: (key, value) => usersApi.updateNotificationPrefs({ [key]: value }),
    savedText: () => 'Настройка сохранена',
  });

  if (settings.loading) return <SettingsLoading text="Загрузка настроек уведомлений…" />;
  if (settings.loadFailed || !settings.values)
    return (
      <div className={styles.stack}>
        <SettingsLoadFailed text="Не удалось загрузить настройки уведомлений." onRetry={settings.reload} />
      </div>
    );
  const values = settings.values;
  return (
    <div className={styles.stack}>
      {preferenceRows.map((row) => (
        <Switch
          key={row.key}
          label={row.label}
          description={'description' in row ? row.description : undefined}
          checked={values[row.key]}
          disabled={settings.saving !== null && settings.saving !== row.key}
          onCheckedChange={(checked) => settings.change(row.key, checked)}
        />
      ))}
      <SaveNoticeLine notice={settings.notice} />
    </div>
  );
}
