// The calls of the notification centre, the company's alert rules and the role options.
import { api } from '../../../core/api';

export interface AppNotification {
  id: string;
  title: string;
  body?: string;
  createdAt: string;
  isRead: boolean;
}

const text = (value: unknown) => (typeof value === 'string' ? value : value == null ? '' : String(value));

/** One notification as the centre shows it; ids are compared as strings. */
export function normalizeNotification(raw: unknown): AppNotification | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const r = raw as Record<string, unknown>;
  if (r.id === undefined || r.id === null) return null;
  const body = text(r.body);
  return {
    id: String(r.id),
    title: text(r.title),
    ...(body ? { body } : {}),
    createdAt: text(r.createdAt ?? r.created_at),
    isRead: Boolean(r.isRead ?? r.is_read),
  };
}

/** The answer is a list, or an object with `notifications`. */
export function notificationsOf(answer: unknown): AppNotification[] {
  const list = Array.isArray(answer)
    ? answer
    : Array.isArray((answer as { notifications?: unknown } | null)?.notifications)
      ? (answer as { notifications: unknown[] }).notifications
      : [];
  return list.map(normalizeNotification).filter((n): n is AppNotification => n !== null);
}

export const notificationsApi = {
  list: async (createdBefore?: string) =>
    notificationsOf(await api.get('/notifications', { limit: 50, createdBefore })),
  read: (id: string) => api.post<void>(`/notifications/${encodeURIComponent(id)}/read`),
  readAll: () => api.post<void>('/notifications/read-all'),
  remove: (id: string) => api.del<void>(`/notifications/${encodeURIComponent(id)}`),
};

export interface RoleOption {
  slug: string;
  name: string;
  kind: string;
}

export const companySettingsApi = {
  get: async () =>
    ((await api.get<{ settings?: Record<string, string> }>('/company-settings'))?.settings ?? {}) as Record<
      string,
      string
    >,
  set: (key: string, value: string) =>
    api.patch<{ settings?: Record<string, string> }>('/company-settings', { [key]: value }),
  roleOptions: async () => {
    const answer = await api.get<{ roles?: RoleOption[] }>('/roles/options');
    return Array.isArray(answer?.roles) ? answer.roles : [];
  },
};
