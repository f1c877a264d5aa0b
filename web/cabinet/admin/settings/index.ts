export { settingsArea } from './manifest';
export { notificationsApi, companySettingsApi, type AppNotification } from './notificationsApi';

/** The header's notification centre, loaded apart so the first page stays light. */
export const loadNotificationCenter = () => import('./center/NotificationCenter');
