// The one error type of Service API calls. Its message is Russian and ready to show.

export const offlineMessage =
  'Не удалось связаться с сервером. Проверьте подключение к интернету и повторите попытку.';

export const offlineCode = 'network_unreachable';

export class NetError extends Error {
  /** HTTP status; 0 when no answer arrived. */
  readonly status: number;
  /** Machine code from the error body ("area/reason") or set by the client. */
  readonly code?: string;
  /** The parsed error body, when there was one. */
  readonly data?: unknown;

  constructor(status: number, message: string, code?: string, data?: unknown) {
    super(message);
    this.name = 'NetError';
    this.status = status;
    this.code = code;
    this.data = data;
  }

  get offline(): boolean {
    return this.status === 0;
  }
}

/** Thrown by the request helpers; callers test for `NetError` to catch both. */
export class ApiError extends NetError {
  constructor(status: number, message: string, code?: string, data?: unknown) {
    super(status, message, code, data);
    this.name = 'ApiError';
  }
}

export function isOffline(value: unknown): value is NetError {
  return value instanceof NetError && value.status === 0;
}

/** The browser's abort error: a cancelled call, never an error to show. */
export function isAbortError(value: unknown): boolean {
  return typeof value === 'object' && value !== null && (value as { name?: unknown }).name === 'AbortError';
}
