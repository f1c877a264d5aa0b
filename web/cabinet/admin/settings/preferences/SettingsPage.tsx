// /cabinet/settings/: the person's notices in this browser, the kinds of notifications they get,
// the company's alert rules for those who may set them, and the look of the cabinet.
import { useBreadcrumbs, useCapabilities, usePageTitle } from '../../../../core/cabinet';
import { appearanceStore, type ThemeSetting } from '../../../../core/appearance/appearanceStore';
import { useStore } from '../../../../core/store/useStore';
import { BrowserNotifications } from './BrowserNotifications';
import { NotificationTypes } from './NotificationTypes';
import styles from '../settings.module.css';

const themeChoices: readonly { value: ThemeSetting; label: string }[] = [
  { value: 'light', label: 'Светлая' },
  { value: 'dark', label: 'Темная' },
  { value: 'system', label: 'Системная' },
];

export default function SettingsPage() {
  usePageTitle('Настройки — Кабинет');
  useBreadcrumbs([{ label: 'Настройки' }]);
  // Until the rights are loaded the link is shown: the page it leads to checks again.
  const mayManage = useCapabilities((s) => !s.ready || s.perms.includes('org.manage'));
  const theme = useStore(appearanceStore, (s) => s.theme);

  return (
    <div className={styles.page}>
      <section className={styles.section} aria-labelledby="settings-notifications">
        <h2 id="settings-notifications" className={styles.heading}>
          Уведомления
        </h2>
        <BrowserNotifications />
      </section>
      <section className={styles.section} aria-labelledby="settings-types">
        <h2 id="settings-types" className={styles.heading}>
          Типы уведомлений
        </h2>
        <NotificationTypes />
      </section>
      {mayManage && (
        <section className={styles.section} aria-labelledby="settings-company">
          <h2 id="settings-company" className={styles.heading}>
            Компания
          </h2>
          <a className={styles.link} href="/cabinet/settings/notifications/">
            Правила оповещений
          </a>
        </section>
      )}
      <section className={styles.section} aria-labelledby="settings-appearance">
        <h2 id="settings-appearance" className={styles.heading}>
          Внешний вид
        </h2>
        <fieldset className={styles.choices}>
          <legend className={styles.legend}>Тема</legend>
          {themeChoices.map((choice) => (
            <label key={choice.value} className={styles.choice}>
              <input
                type="radio"
                name="theme"
                value={choice.value}
                checked={theme === choice.value}
                onChange={() => appearanceStore.setTheme(choice.value)}
              />
              {choice.label}
            </label>
          ))}
        </fieldset>
      </section>
    </div>
  );
}
