// Chunked upload that survives failures: the file goes in parts, at most three at once; a later
// upload of the same file object within the page resumes its session.
import { apiFetch } from '../apiFetch';
import { apiUrl } from '../apiUrl';
import { requestHeaders } from '../apiRequest';
import { ApiError } from '../errors';
import { chunkedUploadsOn } from './chunkedSwitch';
import { ChunkedUnsupported, partLayout, sendPart, type Part } from './partSender';
import { runLimited } from './runLimited';
import { abortError, noKeyMessage, noSessionMessage } from './texts';
import type { UploadHandle, UploadProgress, UploadResult } from './types';
import { uploadCall } from './uploadCall';
import { uploadWithProgress } from './uploadWithProgress';

/** Smaller files always go the plain way. */
export const minChunkedSize = 5 * 1024 * 1024;
/** Asked for at init; the server's `chunkSize` wins. */
export const requestedPartSize = 8 * 1024 * 1024;
export const parallelParts = 3;
export const completionPasses = 3;

interface ResumableSession {
  id: string;
  chunk: number;
}

interface InitAnswer {
  instant?: unknown;
  key?: unknown;
  url?: unknown;
  sessionId?: unknown;
  chunkSize?: unknown;
  uploadedParts?: unknown;
}

interface StateAnswer {
  status?: unknown;
  key?: unknown;
  url?: unknown;
  parts?: unknown;
}

interface CompleteAnswer {
  key?: unknown;
  url?: unknown;
}

const sessions = new WeakMap<Blob, ResumableSession>();
/** Set once the server has shown it has no chunked uploads; the rest of the page goes plain. */
let chunkedUnsupported = false;

function partNumbers(list: unknown): Set<number> {
  const numbers = new Set<number>();
  if (!Array.isArray(list)) return numbers;
  for (const entry of list) {
    const n =
      typeof entry === 'object' && entry !== null ? (entry as { partNumber?: unknown }).partNumber : entry;
    if (typeof n === 'number' && Number.isInteger(n)) numbers.add(n);
  }
  return numbers;
}

function text(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

function stored(key: string, url: unknown): UploadResult {
  return { key, url: text(url) };
}

function statusOf(error: unknown): number | undefined {
  return error instanceof ApiError ? error.status : undefined;
}

/** The part numbers a refused completion names as missing, when that is what it says. */
function missingParts(error: unknown): number[] | null {
  if (!(error instanceof ApiError) || error.status !== 400) return null;
  const body = error.data as { error?: unknown; missing?: unknown } | undefined;
  if (body?.error !== 'parts incomplete' || !Array.isArray(body.missing)) return null;
  return body.missing.filter((n): n is number => typeof n === 'number' && Number.isInteger(n));
}

/** Removes a session on the server without waiting; the server expires it otherwise anyway. */
function dropSession(id: string) {
  const { headers } = requestHeaders(undefined, false);
  apiFetch(apiUrl(`/upload/resumable/${encodeURIComponent(id)}`), { method: 'DELETE', headers }).catch(
    () => {},
  );
}

function sessionPath(id: string) {
  return `/upload/resumable/${encodeURIComponent(id)}`;
}

type Found = { done: UploadResult } | { session: ResumableSession; held: Set<number> };

async function findSession(file: Blob, context: string, signal: AbortSignal): Promise<Found> {
  const remembered = sessions.get(file);
  if (remembered) {
    try {
      const state = await uploadCall<StateAnswer>('GET', sessionPath(remembered.id), undefined, signal);
      const key = text(state.key);
      if (state.status === 'completed' && key) {
        sessions.delete(file);
        return { done: stored(key, state.url) };
      }
      return { session: remembered, held: partNumbers(state.parts) };
    } catch (error) {
      const status = statusOf(error);
      if (status === 501) throw new ChunkedUnsupported();
      if (status !== 404 && status !== 409 && status !== 410) throw error;
      sessions.delete(file);
    }
  }

  let init: InitAnswer;
  try {
    init = await uploadCall<InitAnswer>(
      'POST',
      '/upload/resumable/init',
      {
        filename: (file instanceof File && file.name) || 'file',
        context,
        contentType: file.type || 'application/octet-stream',
        size: file.size,
        chunkSize: requestedPartSize,
      },
      signal,
    );
  } catch (error) {
    const status = statusOf(error);
    if (status === 501 || status === 404 || status === 405) throw new ChunkedUnsupported();
    throw error;
  }
  if (init.instant) {
    const instant =
      typeof init.instant === 'object' && init.instant !== null ? (init.instant as InitAnswer) : init;
    const key = text(instant.key);
    if (key) return { done: stored(key, instant.url) };
  }
  const id = text(init.sessionId);
  const chunk = init.chunkSize;
  if (!id || typeof chunk !== 'number' || !Number.isInteger(chunk) || chunk <= 0) {
    throw new ApiError(500, noSessionMessage);
  }
  const session = { id, chunk };
  sessions.set(file, session);
  return { session, held: partNumbers(init.uploadedParts) };
}

/** Progress over the whole file: held parts plus what is on its way, never backwards, never past the size. */
function progressTracker(size: number, onProgress: UploadProgress | undefined) {
  let shown = 0;
  let held = 0;
  const sending = new Map<number, number>();
  const report = () => {
    let total = held;
    for (const sent of sending.values()) total += sent;
    shown = Math.max(shown, Math.min(size, total));
    onProgress?.(shown, size);
  };
  return {
    start(heldBytes: number) {
      held = heldBytes;
      sending.clear();
      report();
    },
    sent(part: Part, sent: number) {
      sending.set(part.number, Math.min(sent, part.end - part.start));
      report();
    },
    stored(part: Part) {
      sending.delete(part.number);
      held += part.end - part.start;
      report();
    },
  };
}

async function sendMissingParts(
  file: Blob,
  session: ResumableSession,
  held: Set<number>,
  progress: ReturnType<typeof progressTracker>,
  signal: AbortSignal,
) {
  const parts = partLayout(file.size, session.chunk);
  const todo = parts.filter((p) => !held.has(p.number));
  progress.start(parts.filter((p) => held.has(p.number)).reduce((sum, p) => sum + p.end - p.start, 0));

  // A part that gives up cancels the others; so does a cancel of the whole upload.
  const partsController = new AbortController();
  const cancel = () => partsController.abort();
  signal.addEventListener('abort', cancel);
  try {
    await runLimited(
      todo,
      parallelParts,
      async (part) => {
        await sendPart({
          sessionId: session.id,
          file,
          part,
          signal: partsController.signal,
          onSent: (sent) => progress.sent(part, sent),
        });
        progress.stored(part);
      },
      cancel,
    );
  } finally {
    signal.removeEventListener('abort', cancel);
  }
}

async function uploadInParts(
  file: Blob,
  context: string,
  onProgress: UploadProgress | undefined,
  signal: AbortSignal,
): Promise<UploadResult> {
  const progress = progressTracker(file.size, onProgress);
  let missing: number[] = [];
  for (let pass = 1; ; pass++) {
    const found = await findSession(file, context, signal);
    if ('done' in found) return found.done;
    const { session, held } = found;
    for (const n of missing) held.delete(n);

    await sendMissingParts(file, session, held, progress, signal);

    let answer: CompleteAnswer;
    try {
      answer = await uploadCall<CompleteAnswer>('POST', `${sessionPath(session.id)}/complete`, {}, signal);
    } catch (error) {
      if (statusOf(error) === 501) throw new ChunkedUnsupported();
      const reported = missingParts(error);
      if (reported === null || pass >= completionPasses) throw error;
      if (reported.some((n) => n < 0)) {
        // The server cannot repair this session: start a new one.
        sessions.delete(file);
        dropSession(session.id);
        missing = [];
      } else {
        missing = reported.filter((n) => n > 0);
      }
      continue;
    }
    sessions.delete(file);
    const key = text(answer.key);
    if (!key) throw new ApiError(500, noKeyMessage);
    return stored(key, answer.url);
  }
}

/**
 * Uploads a file in parts when chunked uploads are on and the file is large enough, else (and on a
 * server without them) the plain way. The callback receives (bytes held or on their way, file size).
 */
export function resumableUpload(file: Blob, context = 'chat', onProgress?: UploadProgress): UploadHandle {
  if (chunkedUnsupported || !chunkedUploadsOn() || file.size < minChunkedSize) {
    return uploadWithProgress(file, context, onProgress);
  }
  const controller = new AbortController();
  let plain: UploadHandle | null = null;

  const result = uploadInParts(file, context, onProgress, controller.signal).catch((error: unknown) => {
    if (controller.signal.aborted) throw abortError();
    if (!(error instanceof ChunkedUnsupported)) throw error;
    chunkedUnsupported = true;
    plain = uploadWithProgress(file, context, onProgress);
    return plain.result;
  });

  const abort = () => {
    controller.abort();
    plain?.abort();
    const session = sessions.get(file);
    if (session) {
      sessions.delete(file);
      dropSession(session.id);
    }
  };
  return { result, abort };
}
