// Every Service API call of the client goes through `apiRequest`: bearer token, one shared token
// renewal on a 401 and one repeat, and one error type with a Russian message.
import { sessionStore } from '../auth/sessionStore';
import { apiFetch } from './apiFetch';
import { apiUrl } from './apiUrl';
import { ApiError } from './errors';
import { apiErrorMessage, errorCode } from './errorMessage';

export type QueryValue = string | number | boolean | null | undefined;
export type Query = Record<string, QueryValue>;

export interface RequestOptions {
  /** "POST" when a body or raw body is given, else "GET". */
  method?: string;
  /** Entries that are null, undefined or "" are left out; 0 and false are sent. */
  query?: Query;
  /** Sent as JSON. */
  body?: unknown;
  /** Sent as is (form data, a blob); wins over `body`. */
  raw?: BodyInit;
  headers?: Record<string, string>;
  signal?: AbortSignal;
  /** Lets the request outlive the page (a write sent while the page unloads). */
  keepalive?: boolean;
  /** Set on the one repeat after a renewal. */
  _retried?: boolean;
}

export const sessionExpiredMessage = 'Сессия истекла. Войдите снова.';

/** The URL-encoded query string with its "?", or "" when nothing remains. */
export function queryString(query?: Query): string {
  if (!query) return '';
  const params = new URLSearchParams();
  for (const [key, value] of Object.entries(query)) {
    if (value === null || value === undefined || value === '') continue;
    params.append(key, String(value));
  }
  const text = params.toString();
  return text ? `?${text}` : '';
}

/** Headers of a call: the caller's, the bearer token of the tab's account, the JSON type for a body. */
export function requestHeaders(extra: Record<string, string> | undefined, json: boolean) {
  const headers: Record<string, string> = { ...extra };
  const token = sessionStore.snapshot().accessToken;
  if (token) headers.Authorization = `Bearer ${token}`;
  if (json) headers['Content-Type'] = 'application/json';
  return { headers, token };
}

/**
 * After a 401: true when the call should be repeated. Another call of this tab may already have
 * renewed the token the call was sent with; then the repeat needs no second renewal.
 */
export async function renewAfter401(sentToken: string | null): Promise<boolean> {
  const current = sessionStore.snapshot().accessToken;
  if (current && current !== sentToken) return true;
  return sessionStore.refresh();
}

async function readBody(response: Response): Promise<unknown> {
  try {
    const text = await response.text();
    return text ? (JSON.parse(text) as unknown) : null;
  } catch {
    return null;
  }
}

export async function apiRequest<T = unknown>(path: string, options: RequestOptions = {}): Promise<T> {
  const { query, body, raw, signal, keepalive, _retried } = options;
  const hasBody = raw !== undefined || body !== undefined;
  const method = options.method ?? (hasBody ? 'POST' : 'GET');
  const json = raw === undefined && body !== undefined;
  const { headers, token } = requestHeaders(options.headers, json);
  const url = apiUrl(path) + queryString(query).replace(/^\?/, path.includes('?') ? '&' : '?');

  const response = await apiFetch(url, {
    method,
    headers,
    body: raw !== undefined ? raw : json ? JSON.stringify(body) : undefined,
    signal,
    ...(keepalive ? { keepalive: true } : {}),
  });

  if (response.status === 401 && !_retried) {
    if (await renewAfter401(token)) return apiRequest<T>(path, { ...options, _retried: true });
    void sessionStore.logout();
    throw new ApiError(401, sessionExpiredMessage);
  }

  if (!response.ok) {
    const data = await readBody(response);
    const code = errorCode(data);
    if (response.status === 403 && code === 'tenant_suspended') sessionStore.markSuspended();
    throw new ApiError(
      response.status,
      apiErrorMessage(data) || `Ошибка запроса (${response.status})`,
      code,
      data ?? undefined,
    );
  }

  if (response.status === 204) return undefined as T;
  const text = await response.text();
  if (!text) return undefined as T;
  try {
    return JSON.parse(text) as T;
  } catch {
    throw new ApiError(response.status, `Ошибка запроса (${response.status})`, 'invalid_response');
  }
}

/** Shorthands the domain modules call. */
export const api = {
  get: <T = unknown>(path: string, query?: Query, signal?: AbortSignal) =>
    apiRequest<T>(path, { query, signal }),
  post: <T = unknown>(path: string, body?: unknown, signal?: AbortSignal) =>
    apiRequest<T>(path, { method: 'POST', body, signal }),
  patch: <T = unknown>(path: string, body?: unknown) => apiRequest<T>(path, { method: 'PATCH', body }),
  put: <T = unknown>(path: string, body?: unknown) => apiRequest<T>(path, { method: 'PUT', body }),
  /** A JSON body is allowed too: lists of ids are deleted with one call. */
  del: <T = unknown>(path: string, query?: Query, body?: unknown) =>
    apiRequest<T>(path, { method: 'DELETE', query, body }),
  upload: <T = unknown>(path: string, form: FormData) => apiRequest<T>(path, { method: 'POST', raw: form }),
};
