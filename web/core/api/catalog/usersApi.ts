import type { SessionUser } from '../../auth/sessionTypes';
import { api } from '../apiRequest';

export interface PresenceEntry {
  online: boolean;
  lastSeen?: string | null;
}

export interface WebPushSubscriptionBody {
  endpoint: string;
  keys: Record<string, string>;
  notifications_enabled: true;
}

/** The signed-in person and the people of the company. */
export const usersApi = {
  me: () => api.get<SessionUser>('/users/me'),
  updateMe: (patch: Partial<SessionUser>) => api.patch<SessionUser>('/users/me', patch),
  changePassword: (oldPassword: string, newPassword: string) =>
    api.post<void>('/users/me/change-password', { oldPassword, newPassword }),
  notificationPrefs: () => api.get<Record<string, boolean>>('/users/me/notification-preferences'),
  updateNotificationPrefs: (patch: Record<string, boolean>) =>
    api.patch<Record<string, boolean>>('/users/me/notification-preferences', patch),
  webPushKey: () => api.get<{ publicKey: string }>('/users/me/web-push-key'),
  webPushSubscribe: (subscription: WebPushSubscriptionBody) =>
    api.post<void>('/users/me/web-push-subscription', subscription),
  webPushUnsubscribe: (endpoint: string) =>
    api.del<void>('/users/me/web-push-subscription', undefined, { endpoint }),
  presence: (userIds: readonly string[]) =>
    api.get<Record<string, PresenceEntry>>('/users/presence', { user_ids: userIds.join(',') }),
  search: (text: string, signal?: AbortSignal) =>
    api.get<SessionUser[]>('/users/search', { q: text }, signal),
  list: () => api.get<SessionUser[]>('/users'),
};
