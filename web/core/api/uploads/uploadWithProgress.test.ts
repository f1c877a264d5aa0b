import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  account,
  jsonResponse,
  resetBrowser,
  signInResult,
  storeAccounts,
} from '../../../test/clientHarness';
import { deferred, fakeUploadServer, loadUploads, noAnswer } from '../../../test/uploadHarness';

beforeEach(() => {
  resetBrowser();
  storeAccounts([account('u1', 'c1', 'one')]);
});
afterEach(resetBrowser);

const photo = () => new File(['0123456789'], 'фото.jpg', { type: 'image/jpeg' });

async function failureOf(promise: Promise<unknown>) {
  const error = await promise.then(
    () => null,
    (e: unknown) => e as { name: string; status?: number; message: string },
  );
  return error && { name: error.name, status: error.status, message: error.message };
}

describe('uploadFile', () => {
  it('posts the file with its context under both field names, "ticket" unless given', async () => {
    const server = fakeUploadServer(() => jsonResponse(201, { fileKey: 'k1', url: '/api/v1/files/k1' }));
    const { uploadFile } = await loadUploads();

    expect(await uploadFile(photo())).toEqual({ fileKey: 'k1', url: '/api/v1/files/k1' });
    await uploadFile(photo(), 'documents');

    const forms = server.to('/upload').map((r) => r.body as FormData);
    expect(forms.map((f) => [f.get('context'), f.get('type')])).toEqual([
      ['ticket', 'ticket'],
      ['documents', 'documents'],
    ]);
    expect((forms[0].get('file') as File).name).toBe('фото.jpg');
    expect(server.requests[0].headers.Authorization).toBe('Bearer access-one');
  });
});

describe('uploadWithProgress', () => {
  it('sends the form with the bearer token, reports the bytes sent and returns the answer', async () => {
    const server = fakeUploadServer(() => jsonResponse(201, { fileKey: 'k1' }));
    const { uploadWithProgress } = await loadUploads();
    const seen: [number, number][] = [];

    const handle = uploadWithProgress(photo(), undefined, (sent, total) => seen.push([sent, total]));

    expect(await handle.result).toEqual({ fileKey: 'k1' });
    const [sent] = server.requests;
    expect(sent).toMatchObject({
      method: 'POST',
      path: '/upload',
      headers: { Authorization: 'Bearer access-one' },
    });
    expect((sent.body as FormData).get('context')).toBe('chat');
    expect(seen.length).toBeGreaterThan(0);
    expect(seen.at(-1)![0]).toBe(seen.at(-1)![1]);
  });

  it.each([
    ['an empty 2xx answer', () => new Response('', { status: 200 }), { ok: {} }],
    [
      'an unreadable 2xx answer',
      () => new Response('<html>', { status: 200 }),
      'Не удалось разобрать ответ загрузки.',
    ],
    [
      'a refusal with `error`',
      () => jsonResponse(413, { error: 'Файл слишком большой' }),
      'Файл слишком большой',
    ],
    [
      'a refusal with a fixed code',
      () => jsonResponse(503, { code: 'storage_unavailable' }),
      'Хранилище файлов временно недоступно. Повторите позже.',
    ],
    ['a refusal without a body', () => new Response('', { status: 500 }), 'Загрузка не удалась (500).'],
    ['no answer', () => noAnswer(), 'Не удалось загрузить файл: нет соединения с сервером.'],
  ])('outcome of %s', async (_name, answer, expected) => {
    fakeUploadServer(answer);
    const { uploadWithProgress } = await loadUploads();
    const { result } = uploadWithProgress(photo());
    if (typeof expected === 'object') {
      await expect(result).resolves.toEqual(expected.ok);
      return;
    }
    const failure = await failureOf(result);
    expect(failure).toMatchObject({ name: 'ApiError', message: expected });
  });

  it('renews an expired token once and repeats the upload', async () => {
    const server = fakeUploadServer((r) => {
      if (r.path === '/auth/refresh') return jsonResponse(200, signInResult('u1', 'c1', 'two'));
      return r.headers.Authorization === 'Bearer access-two'
        ? jsonResponse(201, { fileKey: 'k2' })
        : jsonResponse(401);
    });
    const { uploadWithProgress } = await loadUploads();

    await expect(uploadWithProgress(photo()).result).resolves.toEqual({ fileKey: 'k2' });
    expect(server.requests.map((r) => r.path)).toEqual(['/upload', '/auth/refresh', '/upload']);
  });

  it('signs out when the renewal is refused, and fails with the second 401 when the repeat gets one', async () => {
    fakeUploadServer((r) => (r.path === '/auth/refresh' ? jsonResponse(401) : jsonResponse(401)));
    const first = await loadUploads();
    expect(await failureOf(first.uploadWithProgress(photo()).result)).toEqual({
      name: 'ApiError',
      status: 401,
      message: 'Сессия истекла. Войдите снова.',
    });
    await expect.poll(() => first.loads.mock.calls.length).toBe(1);
    expect(first.sessionStore.isAuthenticated()).toBe(false);

    resetBrowser();
    storeAccounts([account('u1', 'c1', 'one')]);
    const server = fakeUploadServer((r) =>
      r.path === '/auth/refresh' ? jsonResponse(200, signInResult('u1', 'c1', 'two')) : jsonResponse(401),
    );
    const second = await loadUploads();
    expect(await failureOf(second.uploadWithProgress(photo()).result)).toMatchObject({
      status: 401,
      message: 'Загрузка не удалась (401).',
    });
    expect(server.to('/upload')).toHaveLength(2);
  });

  it('abort cancels the request and rejects with "Отменено"', async () => {
    const answer = deferred<Response>();
    const server = fakeUploadServer(() => answer.promise);
    const { uploadWithProgress } = await loadUploads();

    const handle = uploadWithProgress(photo());
    await expect.poll(() => server.xhrs.length).toBe(1);
    handle.abort();
    answer.resolve(jsonResponse(201, { fileKey: 'late' }));

    expect(await failureOf(handle.result)).toMatchObject({ name: 'AbortError', message: 'Отменено' });
    expect(server.xhrs[0].aborted).toBe(true);
  });
});
