// Poll intervals the Service API asks for are honoured, but never faster than 1.5 s.
export const minPollIntervalMs = 1500;
export const defaultPollIntervalMs = 2500;

export function pollInterval(requested: unknown): number {
  const ms = typeof requested === 'number' && Number.isFinite(requested) ? requested : defaultPollIntervalMs;
  return Math.max(minPollIntervalMs, ms);
}
