// One part of a chunked upload: PUT its bytes, renew once on 401, retry temporary failures with
// back-off.
import { apiUrl } from '../apiUrl';
import { requestHeaders } from '../apiRequest';
import { ApiError, offlineCode } from '../errors';
import { renewOrSignOut } from './renewal';
import { abortError, partFailedMessage, partSessionExpiredMessage, uploadOfflineMessage } from './texts';
import { xhrSend } from './xhrSend';

export const firstRetryDelayMs = 1_000;
export const maxRetryDelayMs = 30_000;
/** Server errors are retried this many times, then the part gives up; no answer, 408 and 429 always retry. */
export const serverErrorRetries = 3;

/** Part `number` (from 1) covers bytes [start, end) of the file. */
export interface Part {
  number: number;
  start: number;
  end: number;
}

/** The parts of a file of `size` bytes in parts of `partSize`: at least one, the last one short. */
export function partLayout(size: number, partSize: number): Part[] {
  const count = Math.max(1, Math.ceil(size / partSize));
  return Array.from({ length: count }, (_, i) => ({
    number: i + 1,
    start: i * partSize,
    end: Math.min((i + 1) * partSize, size),
  }));
}

/** Thrown by any call of the chunked way that the server does not implement (501). */
export class ChunkedUnsupported extends Error {
  constructor() {
    super('chunked uploads are not supported');
    this.name = 'ChunkedUnsupported';
  }
}

export function retryDelay(attempt: number): number {
  return Math.min(firstRetryDelayMs * 2 ** (attempt - 1), maxRetryDelayMs);
}

function wait(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal.aborted) {
      reject(abortError());
      return;
    }
    const onAbort = () => {
      clearTimeout(timer);
      reject(abortError());
    };
    const timer = setTimeout(() => {
      signal.removeEventListener('abort', onAbort);
      resolve();
    }, ms);
    signal.addEventListener('abort', onAbort, { once: true });
  });
}

function isTemporary(status: number): boolean {
  return status === 0 || status === 408 || status === 429 || status >= 500;
}

export interface PartTarget {
  sessionId: string;
  file: Blob;
  part: Part;
  signal: AbortSignal;
  /** Bytes of this part's current attempt that have left the browser. */
  onSent(sent: number): void;
}

/** Sends one part until it is stored; rejects when it gives up or is cancelled. */
export async function sendPart({ sessionId, file, part, signal, onSent }: PartTarget): Promise<void> {
  const url = apiUrl(`/upload/resumable/${encodeURIComponent(sessionId)}/parts/${part.number}`);
  let renewed = false;
  let serverErrors = 0;
  for (let attempt = 1; ; attempt++) {
    const { headers, token } = requestHeaders({ 'Content-Type': 'application/octet-stream' }, false);
    const answer = await xhrSend({
      method: 'PUT',
      url,
      headers,
      body: file.slice(part.start, part.end),
      signal,
      onUploadProgress: (sent) => onSent(sent),
    });
    const { status } = answer;
    if (status >= 200 && status <= 299) return;
    onSent(0);
    if (status === 501) throw new ChunkedUnsupported();
    if (status === 401 && !renewed) {
      renewed = true;
      await renewOrSignOut(token, partSessionExpiredMessage);
      attempt--;
      continue;
    }
    const failure =
      status === 0
        ? new ApiError(0, uploadOfflineMessage, offlineCode)
        : new ApiError(status, partFailedMessage(part.number, status));
    if (signal.aborted) throw abortError();
    if (!isTemporary(status)) throw failure;
    if (status >= 500 && ++serverErrors > serverErrorRetries) throw failure;
    if (typeof navigator !== 'undefined' && navigator.onLine === false) {
      throw new ApiError(0, uploadOfflineMessage, offlineCode);
    }
    await wait(retryDelay(attempt), signal);
  }
}
