// Day arithmetic of the home page: fixed 24-hour buckets counted back from local midnight.
export const dayMs = 86_400_000;
export const hourMs = 3_600_000;

export function localMidnight(now: number): number {
  const d = new Date(now);
  d.setHours(0, 0, 0, 0);
  return d.getTime();
}

const pad = (n: number) => String(n).padStart(2, '0');

/** The local date as "YYYY-MM-DD". */
export function localDate(now: number): string {
  const d = new Date(now);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

export const clockText = (at: number) => {
  const d = new Date(at);
  return `${pad(d.getHours())}:${pad(d.getMinutes())}`;
};

const dayMonth = new Intl.DateTimeFormat('ru-RU', { day: 'numeric', month: 'short' });

/** "16 дек": day and short month without the trailing full stop. */
export const shortDate = (at: number) => dayMonth.format(at).replace(/\.$/, '');

/** Start of bucket i (0 = oldest) of n buckets ending with today. */
export function bucketStart(now: number, n: number, i: number): number {
  return localMidnight(now) - (n - 1 - i) * dayMs;
}

export function instant(value: string | null | undefined): number | null {
  if (!value) return null;
  const ms = Date.parse(value);
  return Number.isFinite(ms) ? ms : null;
}

/** "YYYY-MM" of the month `offset` months from the one of `now`. */
export function monthOf(now: number, offset: number): string {
  const d = new Date(now);
  const m = new Date(d.getFullYear(), d.getMonth() + offset, 1);
  return `${m.getFullYear()}-${pad(m.getMonth() + 1)}`;
}
