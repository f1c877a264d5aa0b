// Sign-in through the MAX messenger: the Service API gives a deep link that the phone opens (shown as
// a QR code), then the page polls until the messenger confirms. The link is shown and opened, so only
// an HTTPS address on the messenger's own web hosts is accepted.

export const maxHosts: readonly string[] = ['max.ru', 'web.max.ru'];

export const maxUnavailableMessage = 'Вход через MAX сейчас недоступен.';
export const maxStartFailedMessage = 'Не удалось открыть вход через MAX. Повторите позже.';
export const maxExpiredMessage = 'Срок подтверждения истек. Начните вход заново.';

export function isMaxDeepLink(address: unknown): address is string {
  if (typeof address !== 'string') return false;
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return false;
  }
  return (
    url.protocol === 'https:' &&
    url.username === '' &&
    url.password === '' &&
    url.port === '' &&
    maxHosts.includes(url.hostname.toLowerCase())
  );
}

export interface MaxPending {
  token: string;
  deepLink: string;
  intervalMs: number;
}
