// A scripted Service API for upload tests: the same handler answers fetch (JSON calls) and
// XMLHttpRequest (uploads with progress), and a small model of the chunked-upload calls keeps
// sessions and parts the way the real server does.
import { vi } from 'vitest';
import { fakeServer, jsonResponse, type Handler, type SentRequest } from './clientHarness';

/** Thrown by a handler: the request gets no answer (network failure). */
export function noAnswer(): never {
  throw new TypeError('Failed to fetch');
}

export interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((ok) => (resolve = ok));
  return { promise, resolve };
}

function bodySize(body: unknown): number {
  if (body instanceof Blob) return body.size;
  if (body instanceof FormData) {
    let size = 0;
    for (const [, value] of body) size += value instanceof Blob ? value.size : String(value).length;
    return size;
  }
  return typeof body === 'string' ? body.length : 0;
}

/** fakeServer for fetch plus a stand-in XMLHttpRequest routed to the same handler and request list. */
export function fakeUploadServer(handler: Handler) {
  const server = fakeServer(handler);
  const xhrs: FakeXhr[] = [];

  class FakeXhr {
    status = 0;
    responseText = '';
    onload: (() => void) | null = null;
    onerror: (() => void) | null = null;
    ontimeout: (() => void) | null = null;
    onabort: (() => void) | null = null;
    upload: {
      onprogress: ((e: { lengthComputable: boolean; loaded: number; total: number }) => void) | null;
    } = {
      onprogress: null,
    };
    request!: SentRequest;
    aborted = false;
    done = false;
    private method = 'GET';
    private url = '';
    private headers: Record<string, string> = {};

    open(method: string, url: string) {
      this.method = method;
      this.url = url;
    }
    setRequestHeader(name: string, value: string) {
      this.headers[name] = value;
    }
    abort() {
      if (this.done || this.aborted) return;
      this.aborted = true;
      this.onabort?.();
    }
    send(body: unknown) {
      const parsed = new URL(this.url, 'http://page.test');
      this.request = {
        url: this.url,
        path: parsed.pathname.replace(/^\/api\/v1/, '') + parsed.search,
        method: this.method,
        headers: { ...this.headers },
        body,
      };
      server.requests.push(this.request);
      xhrs.push(this);
      const total = bodySize(body);
      // Only microtasks, so that tests with fake timers see answers without moving the clock.
      void Promise.resolve()
        .then(() => {
          if (this.aborted) return;
          this.upload.onprogress?.({ lengthComputable: true, loaded: total, total });
          return handler(this.request);
        })
        .then(
          async (response) => {
            if (!response || this.aborted) return;
            const text = await response.text();
            if (this.aborted) return;
            this.done = true;
            this.status = response.status;
            this.responseText = text;
            this.onload?.();
          },
          () => {
            if (this.aborted) return;
            this.done = true;
            this.onerror?.();
          },
        );
    }
  }

  vi.stubGlobal('XMLHttpRequest', FakeXhr);
  return { ...server, xhrs };
}

export const MiB = 1024 * 1024;

/** A file of `size` bytes whose content says where each byte sits, so a misplaced part shows. */
export function testFile(size: number, name = 'video.mp4', type = 'video/mp4'): File {
  const words = new Uint32Array(Math.ceil(size / 4));
  for (let i = 0; i < words.length; i++) words[i] = i;
  return new File([new Uint8Array(words.buffer, 0, size)], name, { type });
}

interface ModelSession {
  size: number;
  chunk: number;
  parts: Map<number, Blob>;
  completedKey?: string;
}

/** The chunked-upload calls and the plain upload, kept the way the real server keeps them. */
export function resumableModel(options: { chunkSize?: number } = {}) {
  const sessions = new Map<string, ModelSession>();
  const files = new Map<string, Blob>();
  let serial = 0;

  async function assemble(session: ModelSession): Promise<Blob> {
    const count = Math.max(1, Math.ceil(session.size / session.chunk));
    const parts: Blob[] = [];
    for (let n = 1; n <= count; n++) parts.push(session.parts.get(n)!);
    return new Blob(parts);
  }

  function missing(session: ModelSession): number[] {
    const count = Math.max(1, Math.ceil(session.size / session.chunk));
    const gaps: number[] = [];
    for (let n = 1; n <= count; n++) if (!session.parts.has(n)) gaps.push(n);
    return gaps;
  }

  async function handle(request: SentRequest): Promise<Response> {
    const { method, path } = request;
    if (method === 'POST' && path === '/upload') {
      const file = (request.body as FormData).get('file') as Blob;
      const key = `plain-${++serial}`;
      files.set(key, file);
      return jsonResponse(201, { fileKey: key, url: `/api/v1/files/${key}` });
    }
    if (method === 'POST' && path === '/upload/resumable/init') {
      const body = request.body as { size: number; chunkSize: number };
      const id = `s${++serial}`;
      const chunk = options.chunkSize ?? body.chunkSize;
      sessions.set(id, { size: body.size, chunk, parts: new Map() });
      return jsonResponse(200, { sessionId: id, chunkSize: chunk, uploadedParts: [] });
    }
    const match = /^\/upload\/resumable\/([^/]+)(?:\/(parts\/(\d+)|complete))?$/.exec(path);
    const session = match ? sessions.get(match[1]) : undefined;
    if (!match || !session)
      return jsonResponse(404, { code: 'files/upload_not_found', message: 'Нет сессии.' });
    const id = match[1];
    if (method === 'GET' && !match[2]) {
      if (session.completedKey) return jsonResponse(200, { status: 'completed', key: session.completedKey });
      return jsonResponse(200, {
        status: 'uploading',
        parts: [...session.parts.keys()].sort((a, b) => a - b).map((partNumber) => ({ partNumber })),
      });
    }
    if (method === 'DELETE' && !match[2]) {
      sessions.delete(id);
      return jsonResponse(204);
    }
    if (method === 'PUT' && match[3]) {
      session.parts.set(Number(match[3]), request.body as Blob);
      return jsonResponse(200, { partNumber: Number(match[3]) });
    }
    if (method === 'POST' && match[2] === 'complete') {
      const gaps = missing(session);
      if (gaps.length) return jsonResponse(400, { error: 'parts incomplete', missing: gaps });
      const key = `chunked-${++serial}`;
      files.set(key, await assemble(session));
      session.completedKey = key;
      return jsonResponse(200, { key, url: `/api/v1/files/${key}` });
    }
    return jsonResponse(405, { code: 'http/method_not_allowed' });
  }

  return { handle, sessions, files };
}

export async function sameBytes(a: Blob, b: Blob): Promise<boolean> {
  if (a.size !== b.size) return false;
  const [x, y] = await Promise.all([a.arrayBuffer(), b.arrayBuffer()]);
  const left = new Uint8Array(x);
  const right = new Uint8Array(y);
  for (let i = 0; i < left.length; i++) if (left[i] !== right[i]) return false;
  return true;
}

/** Loads the upload functions anew (a fresh page: no remembered sessions, chunked uploads assumed). */
export async function loadUploads() {
  vi.resetModules();
  const navigation = await import('../core/auth/pageNavigation');
  const loads = vi.spyOn(navigation.pageNavigation, 'load').mockImplementation(() => {});
  const [uploads, session, errors] = await Promise.all([
    import('../core/api/uploads'),
    import('../core/auth/sessionStore'),
    import('../core/api/errors'),
  ]);
  return { ...uploads, sessionStore: session.sessionStore, ApiError: errors.ApiError, loads };
}
