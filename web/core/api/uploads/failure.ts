import { ApiError } from '../errors';
import { apiErrorMessage, errorCode } from '../errorMessage';
import { uploadFailedMessage } from './texts';

export function parseJson(text: string): unknown {
  try {
    return text ? (JSON.parse(text) as unknown) : null;
  } catch {
    return null;
  }
}

/**
 * The error of a refused upload call: the core's text for the body (fixed texts by code, else the
 * server's message), else the body's `error`, else "Загрузка не удалась ({status}).".
 */
export function uploadFailure(status: number, body: unknown): ApiError {
  const error = typeof body === 'object' && body !== null ? (body as { error?: unknown }).error : undefined;
  const message =
    apiErrorMessage(body) || (typeof error === 'string' && error ? error : uploadFailedMessage(status));
  return new ApiError(status, message, errorCode(body), body ?? undefined);
}
