// When a notification came, as the centre's rows say it.
const minute = 60_000;
const hour = 60 * minute;
const day = 24 * hour;
const week = 7 * day;

const two = (n: number) => String(n).padStart(2, '0');

export function relativeTime(createdAt: string, now: number): string {
  const at = Date.parse(createdAt);
  if (Number.isNaN(at)) return '';
  const ago = Math.max(0, now - at);
  if (ago < minute) return 'только что';
  if (ago < hour) return `${Math.floor(ago / minute)} мин назад`;
  if (ago < day) return `${Math.floor(ago / hour)} ч назад`;
  if (ago < week) return `${Math.floor(ago / day)} дн назад`;
  const date = new Date(at);
  return `${two(date.getDate())}.${two(date.getMonth() + 1)}.${date.getFullYear()}`;
}

/** The tooltip: the full local date and time. */
export function fullTime(createdAt: string): string {
  const at = Date.parse(createdAt);
  if (Number.isNaN(at)) return '';
  const d = new Date(at);
  return `${two(d.getDate())}.${two(d.getMonth() + 1)}.${d.getFullYear()} ${two(d.getHours())}:${two(d.getMinutes())}`;
}

/** The bell's badge: the count, "99+" above 99, nothing at zero. */
export function badgeText(unread: number): string {
  if (!Number.isFinite(unread) || unread <= 0) return '';
  return unread > 99 ? '99+' : String(Math.floor(unread));
}

/** What assistive technology reads for the bell. */
export function bellLabel(unread: number): string {
  return unread > 0 ? `Уведомления, непрочитанных: ${unread}` : 'Уведомления';
}
