// Display texts of error bodies. Codes with a fixed meaning get one text everywhere; any other
// error shows the server's own message.

const fixedTexts: Record<string, string> = {
  tenant_suspended: 'Доступ компании приостановлен. Свяжитесь с поддержкой.',
  app_update_required: 'Обновите приложение до последней версии.',
  impersonation_read_only: 'Режим просмотра компании — изменения запрещены.',
  storage_unavailable: 'Хранилище файлов временно недоступно. Повторите позже.',
  tenant_maintenance: 'Доступ к компании временно ограничен на время технических работ.',
  forbidden: 'Недостаточно прав для этого действия.',
};

function field(body: unknown, name: string): string | undefined {
  if (typeof body !== 'object' || body === null) return undefined;
  const value = (body as Record<string, unknown>)[name];
  return typeof value === 'string' && value !== '' ? value : undefined;
}

/** The machine code of an error body: `code`, else `error`. */
export function errorCode(body: unknown): string | undefined {
  return field(body, 'code') ?? field(body, 'error');
}

/** Display text for an error body; empty when it has none (the caller then uses its own fallback). */
export function apiErrorMessage(body: unknown): string {
  const code = errorCode(body);
  if (code !== undefined && Object.prototype.hasOwnProperty.call(fixedTexts, code)) return fixedTexts[code];
  return field(body, 'message') ?? '';
}
