// The person's settings (browser notices, notification types, appearance) and the company's alert
// rules; the notification centre of the header lives here too.
import { defineArea } from '../../../core/cabinet/areas';
import { companySettingsApi, notificationsApi } from './notificationsApi';

export const settingsArea = defineArea({
  name: 'settings',
  pages: [
    { path: '/cabinet/settings/', title: 'Настройки', load: () => import('./preferences/SettingsPage') },
    {
      path: '/cabinet/settings/notifications/',
      title: 'Правила оповещений',
      load: () => import('./alerts/AlertRulesPage'),
    },
  ],
  headerTitles: [['/cabinet/settings', 'Настройки']],
  api: { notificationsApi, companySettingsApi },
  routes: {
    settings: () => '/cabinet/settings/',
    alertRules: () => '/cabinet/settings/notifications/',
  },
});
