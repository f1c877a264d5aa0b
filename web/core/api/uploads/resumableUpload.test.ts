import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  account,
  jsonResponse,
  resetBrowser,
  signInResult,
  storeAccounts,
  type SentRequest,
} from '../../../test/clientHarness';
import {
  MiB,
  deferred,
  fakeUploadServer,
  loadUploads,
  noAnswer,
  resumableModel,
  sameBytes,
  testFile,
  type Deferred,
} from '../../../test/uploadHarness';

beforeEach(() => {
  resetBrowser();
  storeAccounts([account('u1', 'c1', 'one')]);
  localStorage.setItem('velmo-chat-parts', '1');
});
afterEach(resetBrowser);

const partPath = /^\/upload\/resumable\/[^/]+\/parts\/(\d+)$/;
const partOf = (r: SentRequest) => Number(partPath.exec(r.path)?.[1] ?? 0);
const isPart = (r: SentRequest) => r.method === 'PUT' && partPath.test(r.path);
const calls = (requests: SentRequest[]) =>
  requests.map((r) => `${r.method} ${r.path.replace(/\/s\d+/, '/{id}')}`);

async function failureOf(promise: Promise<unknown>) {
  const error = await promise.then(
    () => null,
    (e: unknown) => e as { name: string; status?: number; message: string },
  );
  return error && { name: error.name, status: error.status, message: error.message };
}

describe('resumableUpload: which way', () => {
  it.each([
    ['a file of exactly 5 MiB', 'chunked', 5 * MiB, '1'],
    ['one byte less', 'plain', 5 * MiB - 1, '1'],
    ['a large file with the switch off', 'plain', 20 * MiB, null],
  ])('%s goes the %s way', async (_name, way, size, chunkSwitch) => {
    if (chunkSwitch === null) localStorage.removeItem('velmo-chat-parts');
    const model = resumableModel();
    const server = fakeUploadServer(model.handle);
    const { resumableUpload } = await loadUploads();

    const result = await resumableUpload(testFile(size), 'chat').result;

    if (way === 'plain') {
      expect(calls(server.requests)).toEqual(['POST /upload']);
      expect((server.requests[0].body as FormData).get('context')).toBe('chat');
      expect(result.fileKey).toMatch(/^plain-/);
    } else {
      expect(calls(server.requests)).toEqual([
        'POST /upload/resumable/init',
        'PUT /upload/resumable/{id}/parts/1',
        'POST /upload/resumable/{id}/complete',
      ]);
      expect(result.key).toMatch(/^chunked-/);
    }
  });

  it.each([
    ['init answers 404', 'init', 404],
    ['init answers 405', 'init', 405],
    ['init answers 501', 'init', 501],
    ['a part answers 501', 'part', 501],
  ])('%s: this file and every later one of the page go plain', async (_name, where, status) => {
    const model = resumableModel();
    const server = fakeUploadServer((r) => {
      if (where === 'init' && r.path === '/upload/resumable/init') return jsonResponse(status, {});
      if (where === 'part' && isPart(r)) return jsonResponse(status, {});
      return model.handle(r);
    });
    const { resumableUpload } = await loadUploads();

    const first = await resumableUpload(testFile(6 * MiB)).result;
    expect(first.fileKey).toMatch(/^plain-/);
    const before = server.requests.length;
    const second = await resumableUpload(testFile(12 * MiB)).result;

    expect(second.fileKey).toMatch(/^plain-/);
    expect(calls(server.requests.slice(before))).toEqual(['POST /upload']);
  });
});

describe('resumableUpload: parts', () => {
  it.each([
    // file size, server part size (null: the requested one), expected part sizes
    [16 * MiB, null, [8 * MiB, 8 * MiB]],
    [20 * MiB + 3, null, [8 * MiB, 8 * MiB, 4 * MiB + 3]],
    [12 * MiB, 5 * MiB, [5 * MiB, 5 * MiB, 2 * MiB]],
    [6 * MiB, 16 * MiB, [6 * MiB]],
  ])('a file of %i bytes (server part size %s)', async (size, serverChunk, expected) => {
    const model = resumableModel({ chunkSize: serverChunk ?? undefined });
    const server = fakeUploadServer(model.handle);
    const { resumableUpload } = await loadUploads();
    const file = testFile(size, 'Отчёт.mp4');

    const result = await resumableUpload(file, 'documents').result;

    expect(server.to('/upload/resumable/init')[0].body).toEqual({
      filename: 'Отчёт.mp4',
      context: 'documents',
      contentType: 'video/mp4',
      size,
      chunkSize: 8 * MiB,
    });
    const parts = server.requests.filter(isPart);
    expect(parts.map(partOf)).toEqual(expected.map((_, i) => i + 1));
    expect(parts.map((r) => (r.body as Blob).size)).toEqual(expected);
    expect(parts[0].headers.Authorization).toBe('Bearer access-one');
    expect(result).toEqual({ key: expect.stringMatching(/^chunked-/), url: `/api/v1/files/${result.key}` });
    expect(await sameBytes(model.files.get(result.key!)!, file)).toBe(true);
  });

  it('sends a nameless, typeless blob as "file" of "application/octet-stream"', async () => {
    const server = fakeUploadServer(resumableModel().handle);
    const { resumableUpload } = await loadUploads();
    await resumableUpload(new Blob([new Uint8Array(5 * MiB)])).result;
    expect(server.to('/upload/resumable/init')[0].body).toMatchObject({
      filename: 'file',
      contentType: 'application/octet-stream',
    });
  });

  it('keeps at most three parts in flight, lowest number first', async () => {
    const model = resumableModel({ chunkSize: MiB });
    const waiting: Deferred<void>[] = [];
    let inFlight = 0;
    let most = 0;
    const server = fakeUploadServer(async (r) => {
      if (!isPart(r)) return model.handle(r);
      most = Math.max(most, ++inFlight);
      const turn = deferred<void>();
      waiting.push(turn);
      await turn.promise;
      inFlight--;
      return model.handle(r);
    });
    const { resumableUpload } = await loadUploads();
    const upload = resumableUpload(testFile(7 * MiB)).result;

    for (let released = 0; released < 7; released++) {
      await vi.waitFor(() => expect(waiting.length).toBeGreaterThan(released));
      await new Promise((ok) => setTimeout(ok, 0));
      waiting[released].resolve();
    }
    await upload;
    expect(most).toBe(3);
    expect(server.requests.filter(isPart).map(partOf)).toEqual([1, 2, 3, 4, 5, 6, 7]);
  });

  it('an instant answer at init ends the upload without parts', async () => {
    const server = fakeUploadServer(() =>
      jsonResponse(200, { instant: true, key: 'same', url: '/api/v1/files/same' }),
    );
    const { resumableUpload } = await loadUploads();
    await expect(resumableUpload(testFile(6 * MiB)).result).resolves.toEqual({
      key: 'same',
      url: '/api/v1/files/same',
    });
    expect(calls(server.requests)).toEqual(['POST /upload/resumable/init']);
  });

  it.each([
    ['init without a session', '/upload/resumable/init', { chunkSize: 5 }, 'Сервер не начал загрузку.'],
    ['completion without a key', 'complete', { url: '/x' }, 'Сервер не вернул ключ файла.'],
  ])('%s fails with status 500', async (_name, which, answer, message) => {
    const model = resumableModel();
    fakeUploadServer((r) => (r.path.endsWith(which) ? jsonResponse(200, answer) : model.handle(r)));
    const { resumableUpload } = await loadUploads();
    expect(await failureOf(resumableUpload(testFile(6 * MiB)).result)).toEqual({
      name: 'ApiError',
      status: 500,
      message,
    });
  });
});

describe('resumableUpload: completion repair', () => {
  it('re-sends the parts a completion names missing, even when the session state lists them', async () => {
    const model = resumableModel({ chunkSize: MiB });
    let completions = 0;
    const server = fakeUploadServer((r) => {
      if (r.path.endsWith('/complete') && ++completions === 1) {
        return jsonResponse(400, { error: 'parts incomplete', missing: [2, 4] });
      }
      return model.handle(r);
    });
    const { resumableUpload } = await loadUploads();
    const file = testFile(5 * MiB);

    const result = await resumableUpload(file).result;

    const after = server.requests.slice(server.requests.findIndex((r) => r.path.endsWith('/complete')) + 1);
    expect(calls(after)).toEqual([
      'GET /upload/resumable/{id}',
      'PUT /upload/resumable/{id}/parts/2',
      'PUT /upload/resumable/{id}/parts/4',
      'POST /upload/resumable/{id}/complete',
    ]);
    expect(await sameBytes(model.files.get(result.key!)!, file)).toBe(true);
  });

  it('fails after the third completion that reports missing parts', async () => {
    const model = resumableModel();
    const server = fakeUploadServer((r) =>
      r.path.endsWith('/complete')
        ? jsonResponse(400, { error: 'parts incomplete', missing: [1], message: 'Файл собран не полностью.' })
        : model.handle(r),
    );
    const { resumableUpload } = await loadUploads();

    expect(await failureOf(resumableUpload(testFile(6 * MiB)).result)).toEqual({
      name: 'ApiError',
      status: 400,
      message: 'Файл собран не полностью.',
    });
    expect(server.requests.filter((r) => r.path.endsWith('/complete'))).toHaveLength(3);
    expect(server.requests.filter(isPart)).toHaveLength(3);
  });

  it('on `missing: [-1]` drops the session and starts a new one', async () => {
    const model = resumableModel();
    let completions = 0;
    const server = fakeUploadServer((r) => {
      if (r.path.endsWith('/complete') && ++completions === 1) {
        return jsonResponse(400, { error: 'parts incomplete', missing: [-1] });
      }
      return model.handle(r);
    });
    const { resumableUpload } = await loadUploads();

    const result = await resumableUpload(testFile(6 * MiB)).result;

    expect(result.key).toMatch(/^chunked-/);
    expect(calls(server.requests)).toEqual([
      'POST /upload/resumable/init',
      'PUT /upload/resumable/{id}/parts/1',
      'POST /upload/resumable/{id}/complete',
      'DELETE /upload/resumable/{id}',
      'POST /upload/resumable/init',
      'PUT /upload/resumable/{id}/parts/1',
      'POST /upload/resumable/{id}/complete',
    ]);
    const ids = server.requests.filter((r) => r.path.includes('/s')).map((r) => /\/(s\d+)/.exec(r.path)![1]);
    expect(new Set(ids).size).toBe(2);
  });
});

describe('resumableUpload: failures of a part', () => {
  afterEach(() => vi.useRealTimers());

  // Runs an upload of one part whose answers come from `answers` in turn (then success),
  // and returns the moments (ms after the start) of its attempts.
  async function attemptsOf(answers: (() => Response)[]) {
    vi.useFakeTimers();
    const model = resumableModel();
    const at: number[] = [];
    const start = Date.now();
    fakeUploadServer((r) => {
      if (!isPart(r)) return model.handle(r);
      at.push(Date.now() - start);
      const next = answers.shift();
      return next ? next() : model.handle(r);
    });
    const { resumableUpload } = await loadUploads();
    const outcome = resumableUpload(testFile(5 * MiB)).result.then(
      (result) => ({ result }),
      (error: { message: string; status: number }) => ({
        error: { message: error.message, status: error.status },
      }),
    );
    await vi.advanceTimersByTimeAsync(10 * 60_000);
    return { at, outcome: await outcome };
  }

  const repeat = (n: number, answer: () => Response) => Array.from({ length: n }, () => answer);

  it.each([
    ['no answer', () => noAnswer()],
    ['408', () => jsonResponse(408)],
    ['429', () => jsonResponse(429)],
  ])('%s is retried without limit, 1 s doubling to at most 30 s apart', async (_name, answer) => {
    const { at, outcome } = await attemptsOf(repeat(7, answer));
    expect(at).toEqual([0, 1_000, 3_000, 7_000, 15_000, 31_000, 61_000, 91_000]);
    expect(outcome).toMatchObject({ result: { key: expect.any(String) } });
  });

  it('a server error is retried three times, then the upload fails', async () => {
    const { at, outcome } = await attemptsOf(repeat(10, () => jsonResponse(503)));
    expect(at).toEqual([0, 1_000, 3_000, 7_000]);
    expect(outcome).toEqual({ error: { status: 503, message: 'Часть 1 не загружена (503).' } });
  });

  it('gives up at once when the browser reports itself offline', async () => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    const { at, outcome } = await attemptsOf(repeat(3, () => noAnswer()));
    expect(at).toEqual([0]);
    expect(outcome).toEqual({
      error: { status: 0, message: 'Не удалось загрузить файл: нет соединения с сервером.' },
    });
  });

  it('a refused part cancels the others, and a second upload of the same file resumes the session', async () => {
    const model = resumableModel({ chunkSize: MiB });
    let refuse = true;
    const server = fakeUploadServer(async (r) => {
      if (!isPart(r)) return model.handle(r);
      if (partOf(r) === 2 && refuse) {
        // Part 1 is stored and 4 has taken its place; 3 and 4 are on their way when 2 is refused.
        await vi.waitFor(() => expect(server.requests.filter(isPart).map(partOf)).toContain(4));
        return jsonResponse(400, { code: 'files/bad_part' });
      }
      if (partOf(r) !== 1 && refuse) return new Promise<Response>(() => {});
      return model.handle(r);
    });
    const { resumableUpload } = await loadUploads();
    const file = testFile(6 * MiB);

    expect(await failureOf(resumableUpload(file).result)).toEqual({
      name: 'ApiError',
      status: 400,
      message: 'Часть 2 не загружена (400).',
    });
    const firstParts = server.requests.filter(isPart).map(partOf);
    expect(firstParts).toEqual([1, 2, 3, 4]);
    expect(server.xhrs.filter((x) => x.aborted).map((x) => partOf(x.request))).toEqual([3, 4]);
    expect(server.requests.some((r) => r.path.endsWith('/complete'))).toBe(false);

    refuse = false;
    const before = server.requests.length;
    const result = await resumableUpload(file).result;
    expect(calls(server.requests.slice(before))).toEqual([
      'GET /upload/resumable/{id}',
      ...[2, 3, 4, 5, 6].map((n) => `PUT /upload/resumable/{id}/parts/${n}`),
      'POST /upload/resumable/{id}/complete',
    ]);
    expect(await sameBytes(model.files.get(result.key!)!, file)).toBe(true);
  });

  it('a remembered session the server no longer has is replaced by a new one', async () => {
    const model = resumableModel();
    let failPart = true;
    const server = fakeUploadServer((r) => {
      if (isPart(r) && failPart) return jsonResponse(400);
      return model.handle(r);
    });
    const { resumableUpload } = await loadUploads();
    const file = testFile(6 * MiB);
    await failureOf(resumableUpload(file).result);
    model.sessions.clear();
    failPart = false;

    const before = server.requests.length;
    await resumableUpload(file).result;
    expect(calls(server.requests.slice(before))).toEqual([
      'GET /upload/resumable/{id}',
      'POST /upload/resumable/init',
      'PUT /upload/resumable/{id}/parts/1',
      'POST /upload/resumable/{id}/complete',
    ]);
  });

  it('renews the token once on a 401 and resends; a refused renewal ends with "Сессия истекла."', async () => {
    const model = resumableModel();
    const server = fakeUploadServer((r) => {
      if (r.path === '/auth/refresh') return jsonResponse(200, signInResult('u1', 'c1', 'two'));
      if (isPart(r) && r.headers.Authorization !== 'Bearer access-two') return jsonResponse(401);
      return model.handle(r);
    });
    const first = await loadUploads();
    await first.resumableUpload(testFile(6 * MiB)).result;
    expect(calls(server.requests).slice(1, 4)).toEqual([
      'PUT /upload/resumable/{id}/parts/1',
      'POST /auth/refresh',
      'PUT /upload/resumable/{id}/parts/1',
    ]);

    resetBrowser();
    storeAccounts([account('u1', 'c1', 'one')]);
    localStorage.setItem('velmo-chat-parts', '1');
    fakeUploadServer((r) => {
      if (r.path === '/auth/refresh') return jsonResponse(401);
      return isPart(r) ? jsonResponse(401) : model.handle(r);
    });
    const second = await loadUploads();
    expect(await failureOf(second.resumableUpload(testFile(6 * MiB)).result)).toEqual({
      name: 'ApiError',
      status: 401,
      message: 'Сессия истекла.',
    });
    expect(second.sessionStore.isAuthenticated()).toBe(false);
  });
});

describe('resumableUpload: progress and abort', () => {
  it('progress never goes back or past the size, also when a part is resent', async () => {
    const model = resumableModel({ chunkSize: 2 * MiB });
    let failed = false;
    fakeUploadServer((r) => {
      // Part 2's first attempt has reported all its bytes sent, then its answer is lost.
      if (isPart(r) && partOf(r) === 2 && !failed) {
        failed = true;
        return noAnswer();
      }
      return model.handle(r);
    });
    const { resumableUpload } = await loadUploads();
    const size = 5 * MiB + 17;
    const seen: [number, number][] = [];

    await resumableUpload(testFile(size), 'chat', (sent, total) => seen.push([sent, total])).result;

    expect(failed).toBe(true);
    expect(seen[0]).toEqual([0, size]);
    expect(seen.every(([, total]) => total === size)).toBe(true);
    const values = seen.map(([sent]) => sent);
    expect(values.every((v, i) => v <= size && (i === 0 || v >= values[i - 1]))).toBe(true);
    expect(values.at(-1)).toBe(size);
  });

  it('abort cancels the parts in flight, forgets the session and deletes it on the server', async () => {
    const model = resumableModel({ chunkSize: MiB });
    const server = fakeUploadServer((r) => (isPart(r) ? new Promise<Response>(() => {}) : model.handle(r)));
    const { resumableUpload } = await loadUploads();
    const file = testFile(6 * MiB);

    const handle = resumableUpload(file);
    await vi.waitFor(() => expect(server.xhrs).toHaveLength(3));
    handle.abort();

    expect(await failureOf(handle.result)).toMatchObject({ name: 'AbortError', message: 'Отменено' });
    expect(server.xhrs.every((x) => x.aborted)).toBe(true);
    await vi.waitFor(() => expect(model.sessions.size).toBe(0));
    expect(calls(server.requests).at(-1)).toBe('DELETE /upload/resumable/{id}');

    // The next upload of the same file starts afresh.
    const before = server.requests.length;
    void resumableUpload(file).result.catch(() => {});
    await vi.waitFor(() => expect(server.requests.length).toBeGreaterThan(before));
    expect(calls(server.requests)[before]).toBe('POST /upload/resumable/init');
  });
});
