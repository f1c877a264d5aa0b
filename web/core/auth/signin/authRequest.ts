// The sign-in pages' own call to the Service API: no bearer token, no renewal, and error texts of
// their own, because a person who is signing in has no session to renew.
import { apiUrl } from '../../api/apiUrl';
import { isAbortError } from '../../api/errors';

export class AuthError extends Error {
  /** Machine code: the answer's `error`, or "network/unavailable" when no answer came. */
  readonly code: string;
  /** HTTP status; 0 when no answer came. */
  readonly status: number;
  /** The parsed error body. */
  readonly data?: Record<string, unknown>;

  constructor(message: string, code: string, status = 0, data?: Record<string, unknown>) {
    super(message);
    this.name = 'AuthError';
    this.code = code;
    this.status = status;
    this.data = data;
  }
}

export const networkUnavailableCode = 'network/unavailable';
export const networkUnavailableMessage = 'Не удалось связаться с сервером. Проверьте сеть и повторите.';

const weakPasswordTexts: Record<string, string> = {
  too_short: 'Пароль должен содержать не менее 6 символов.',
  too_long: 'Пароль слишком длинный. Используйте более короткий пароль.',
  too_common: 'Этот пароль слишком распространен. Используйте другой пароль.',
  contains_login: 'Пароль не должен содержать почту или логин.',
};

const codeTexts: Record<string, string> = {
  'selfserve/company_exists': 'Компания с этим ИНН уже подключена. Доступ выдает администратор компании.',
  'selfserve/inn_required': 'Проверьте ИНН организации или ИП.',
  'selfserve/requisites_invalid': 'Проверьте КПП, ОГРН и реквизиты компании.',
  'selfserve/name_required': 'Укажите название компании.',
  'selfserve/daily_limit': 'Лимит регистраций на сегодня исчерпан. Повторите завтра.',
  'auth/already_has_company': 'Аккаунт уже подключен к компании. Перейдите ко входу.',
  'auth/invalid_credentials': 'Неверный логин или пароль.',
  'auth/invalid_email': 'Введите адрес почты.',
  'auth/no_company': 'Аккаунт не привязан к компании. Доступ выдает администратор компании.',
  'auth/company_forbidden': 'Нет доступа к выбранной компании.',
  'auth/email_not_verified': 'Почта не подтверждена. Войдите по коду из письма.',
  'auth/account_locked': 'Слишком много неудачных попыток. Повторите позже.',
  'auth/account_disabled': 'Аккаунт отключен. Обратитесь к администратору компании.',
  'auth/invalid_totp_code': 'Неверный код подтверждения.',
  'auth/invalid_code': 'Неверный или истекший код. Запросите новый.',
  'auth/invalid_token': 'Неверный или истекший код. Запросите новый.',
  'auth/invalid_totp_token': 'Время подтверждения истекло. Войдите заново.',
  'auth/passkey_rejected': 'Ключ не подошел. Выберите другой ключ или войдите по коду.',
  'auth/email_delivery_failed': 'Не удалось отправить письмо. Повторите позже.',
  'auth/feature_unavailable': 'Этот способ входа сейчас недоступен.',
  'auth/email_taken': 'Аккаунт с этой почтой уже существует. Перейдите ко входу.',
  'auth/weak_password': 'Пароль не соответствует требованиям. Используйте другой пароль.',
  tenant_suspended: 'Доступ компании приостановлен. Обратитесь к администратору компании.',
  platform_operator: 'Вход в штаб сейчас недоступен. Обратитесь к администратору платформы.',
};

const has = (table: Record<string, string>, key: string | undefined): key is string =>
  key !== undefined && Object.prototype.hasOwnProperty.call(table, key);

/** The text a failed sign-in call shows, by path, code, reason and status, in that order. */
export function authErrorText(
  path: string,
  status: number,
  code: string | undefined,
  reason?: unknown,
): string {
  const bare = path.split('?')[0];
  if (code === 'auth/feature_unavailable') {
    if (bare === '/auth/forgot-password')
      return 'Восстановление пароля сейчас недоступно. Обратитесь к администратору компании.';
    if (bare.startsWith('/auth/register'))
      return 'Регистрация сейчас недоступна. Доступ выдает администратор компании.';
  }
  if (code === 'auth/weak_password' && typeof reason === 'string' && has(weakPasswordTexts, reason)) {
    return weakPasswordTexts[reason];
  }
  if (has(codeTexts, code)) return codeTexts[code];
  if (status === 429) return 'Слишком много запросов. Повторите позже.';
  return 'Не удалось выполнить запрос. Повторите позже.';
}

async function readObject(response: Response): Promise<Record<string, unknown>> {
  try {
    const parsed: unknown = JSON.parse(await response.text());
    return typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed)
      ? (parsed as Record<string, unknown>)
      : {};
  } catch {
    return {};
  }
}

/**
 * Calls a sign-in path ("/auth/…", a query already appended). POST when a body is given or `forcePost`,
 * else GET. Resolves the answer as an object (empty when unreadable); throws `AuthError`, or the
 * browser's abort error when cancelled.
 */
export async function authRequest<T = Record<string, unknown>>(
  path: string,
  body?: unknown,
  signal?: AbortSignal,
  forcePost = false,
): Promise<T> {
  const post = body !== undefined || forcePost;
  let response: Response;
  try {
    response = await fetch(apiUrl(path), {
      method: post ? 'POST' : 'GET',
      headers: body !== undefined ? { 'Content-Type': 'application/json' } : undefined,
      body: body !== undefined ? JSON.stringify(body) : undefined,
      cache: 'no-store',
      credentials: 'omit',
      signal,
    });
  } catch (error) {
    if (isAbortError(error)) throw error;
    throw new AuthError(networkUnavailableMessage, networkUnavailableCode);
  }
  const answer = await readObject(response);
  if (!response.ok) {
    const code =
      typeof answer.error === 'string' && answer.error !== ''
        ? answer.error
        : typeof answer.code === 'string'
          ? answer.code
          : '';
    throw new AuthError(
      authErrorText(path, response.status, code || undefined, answer.reason),
      code,
      response.status,
      answer,
    );
  }
  return answer as T;
}

/** A path with its query parameters URL-encoded and appended; empty values are left out. */
export function withQuery(path: string, query: Record<string, string | null | undefined>): string {
  const params = new URLSearchParams();
  for (const [key, value] of Object.entries(query)) {
    if (value !== null && value !== undefined && value !== '') params.append(key, value);
  }
  const text = params.toString();
  return text ? `${path}?${text}` : path;
}
