import { apiUrl } from '../apiUrl';
import { requestHeaders } from '../apiRequest';
import { ApiError, offlineCode } from '../errors';
import { parseJson, uploadFailure } from './failure';
import { renewOrSignOut } from './renewal';
import { abortError, unreadableAnswerMessage, uploadOfflineMessage } from './texts';
import type { UploadHandle, UploadProgress, UploadResult } from './types';
import { uploadForm } from './uploadForm';
import { xhrSend } from './xhrSend';

/** A plain upload that reports the bytes sent and can be cancelled. */
export function uploadWithProgress(file: Blob, context = 'chat', onProgress?: UploadProgress): UploadHandle {
  const controller = new AbortController();
  const result = send(file, context, onProgress, controller.signal).catch((error: unknown) => {
    throw controller.signal.aborted ? abortError() : error;
  });
  return { result, abort: () => controller.abort() };
}

async function send(
  file: Blob,
  context: string,
  onProgress: UploadProgress | undefined,
  signal: AbortSignal,
): Promise<UploadResult> {
  // An expired token is renewed once and the upload repeated, as for every other call.
  for (let retried = false; ; retried = true) {
    const { headers, token } = requestHeaders(undefined, false);
    const answer = await xhrSend({
      method: 'POST',
      url: apiUrl('/upload'),
      headers,
      body: uploadForm(file, context),
      signal,
      onUploadProgress: onProgress,
    });
    if (answer.status === 0) throw new ApiError(0, uploadOfflineMessage, offlineCode);
    if (answer.status === 401 && !retried) {
      await renewOrSignOut(token);
      if (signal.aborted) throw abortError();
      continue;
    }
    if (answer.status < 200 || answer.status > 299) {
      throw uploadFailure(answer.status, parseJson(answer.text));
    }
    if (!answer.text) return {};
    try {
      const parsed = JSON.parse(answer.text) as unknown;
      if (typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed))
        return parsed as UploadResult;
    } catch {
      // falls through to the error below
    }
    throw new ApiError(answer.status, unreadableAnswerMessage, 'invalid_response');
  }
}
