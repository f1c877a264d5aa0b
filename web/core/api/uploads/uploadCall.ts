import { apiFetch } from '../apiFetch';
import { apiUrl } from '../apiUrl';
import { requestHeaders } from '../apiRequest';
import { ApiError, isAbortError, offlineCode } from '../errors';
import { parseJson, uploadFailure } from './failure';
import { renewOrSignOut } from './renewal';
import { abortError, uploadOfflineMessage } from './texts';

/**
 * A JSON call of the chunked upload: bearer token, one renewal on 401, the upload's own offline
 * text, and every refusal as an `ApiError` carrying the parsed body. An empty answer is `{}`.
 */
export async function uploadCall<T extends object>(
  method: string,
  path: string,
  body?: unknown,
  signal?: AbortSignal,
): Promise<T> {
  for (let retried = false; ; retried = true) {
    const json = body !== undefined;
    const { headers, token } = requestHeaders(undefined, json);
    let response: Response;
    try {
      response = await apiFetch(apiUrl(path), {
        method,
        headers,
        body: json ? JSON.stringify(body) : undefined,
        signal,
      });
    } catch (error) {
      if (isAbortError(error)) throw error;
      throw new ApiError(0, uploadOfflineMessage, offlineCode);
    }
    if (response.status === 401 && !retried) {
      await renewOrSignOut(token);
      continue;
    }
    let text: string;
    try {
      text = await response.text();
    } catch (error) {
      if (isAbortError(error)) throw error;
      throw new ApiError(0, uploadOfflineMessage, offlineCode);
    }
    // An answer that arrives after a cancel is not acted on.
    if (signal?.aborted) throw abortError();
    const data = parseJson(text);
    if (!response.ok) throw uploadFailure(response.status, data);
    return (typeof data === 'object' && data !== null ? data : {}) as T;
  }
}
