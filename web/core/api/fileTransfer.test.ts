import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  account,
  fakeServer,
  jsonResponse,
  loadClient,
  resetBrowser,
  signInResult,
  storeAccounts,
} from '../../test/clientHarness';

beforeEach(() => {
  resetBrowser();
  // The test browser has no object URLs; the links made from them are watched instead.
  URL.createObjectURL = vi.fn(() => 'blob:local/1');
  URL.revokeObjectURL = vi.fn();
});
afterEach(resetBrowser);

describe('downloadFile', () => {
  it('posts the JSON body and saves the answer under the given name, then releases the URL', async () => {
    storeAccounts([account('u1', 'c1', 'one')]);
    const server = fakeServer(() => new Response('PK', { status: 200 }));
    const clicks: { href: string; download: string }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicks.push({ href: this.href, download: this.download });
    });
    const { downloadFile } = await loadClient();

    await downloadFile('/journals/export', { body: { ids: [1] }, filename: 'Журнал.xlsx' });

    expect(server.requests[0]).toMatchObject({
      method: 'POST',
      path: '/journals/export',
      body: { ids: [1] },
      headers: { Authorization: 'Bearer access-one', 'Content-Type': 'application/json' },
    });
    expect(clicks).toEqual([{ href: 'blob:local/1', download: 'Журнал.xlsx' }]);
    await vi.waitFor(() => expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:local/1'));
    expect(document.querySelector('a[download]')).toBeNull();
  });

  it.each([
    [
      'the fixed text of a code',
      { code: 'storage_unavailable' },
      'Хранилище файлов временно недоступно. Повторите позже.',
    ],
    ["the body's message", { code: 'x/y', message: 'Период слишком длинный' }, 'Период слишком длинный'],
    ["the body's error", { error: 'export_failed' }, 'export_failed'],
    ['its own text', null, 'Не удалось выгрузить файл (500)'],
  ])('fails with %s', async (_case, body, message) => {
    fakeServer(() => (body ? jsonResponse(500, body) : new Response('oops', { status: 500 })));
    const { downloadFile } = await loadClient();
    await expect(downloadFile('/x', { method: 'GET' })).rejects.toMatchObject({ status: 500, message });
  });

  it('renews once on 401, and signs out when the renewal fails', async () => {
    storeAccounts([account('u1', 'c1', 'old')]);
    let refreshOk = true;
    fakeServer((req) => {
      if (req.path === '/auth/refresh')
        return refreshOk ? jsonResponse(200, signInResult('u1', 'c1', 'new')) : jsonResponse(401);
      return req.headers.Authorization === 'Bearer access-new' && refreshOk
        ? new Response('data')
        : jsonResponse(401);
    });
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {});
    const { downloadFile, sessionStore, loads } = await loadClient();
    await expect(downloadFile('/a.csv', { method: 'GET' })).resolves.toBeUndefined();

    refreshOk = false;
    await expect(downloadFile('/a.csv', { method: 'GET' })).rejects.toMatchObject({
      status: 401,
      message: 'Сессия истекла. Войдите снова.',
    });
    expect(sessionStore.isAuthenticated()).toBe(false);
    await vi.waitFor(() => expect(loads).toHaveBeenCalledWith('/login/?next=%2Fcabinet%2F'));
  });
});

describe('fetchImageUrl', () => {
  it('returns an object URL of the image, sent with the bearer header only', async () => {
    storeAccounts([account('u1', 'c1', 'one')]);
    const server = fakeServer(() => new Response('img', { status: 200 }));
    const { fetchImageUrl } = await loadClient();
    await expect(fetchImageUrl('/files/a.png')).resolves.toBe('blob:local/1');
    expect(server.requests[0]).toMatchObject({
      method: 'GET',
      url: '/api/v1/files/a.png',
      headers: { Authorization: 'Bearer access-one' },
    });
  });

  it('renews once on 401 without signing out when that fails', async () => {
    storeAccounts([account('u1', 'c1', 'old')]);
    const server = fakeServer((req) =>
      req.path === '/auth/refresh' ? jsonResponse(400) : jsonResponse(401),
    );
    const { fetchImageUrl, sessionStore, loads } = await loadClient();
    await expect(fetchImageUrl('/files/a.png')).rejects.toMatchObject({
      status: 401,
      message: 'Не удалось загрузить изображение (401)',
    });
    expect(server.to('/auth/refresh')).toHaveLength(1);
    expect(sessionStore.isAuthenticated()).toBe(true);
    expect(loads).not.toHaveBeenCalled();
  });

  it('repeats once after a successful renewal', async () => {
    storeAccounts([account('u1', 'c1', 'old')]);
    const server = fakeServer((req) => {
      if (req.path === '/auth/refresh') return jsonResponse(200, signInResult('u1', 'c1', 'new'));
      return jsonResponse(req.headers.Authorization === 'Bearer access-new' ? 404 : 401);
    });
    const { fetchImageUrl } = await loadClient();
    await expect(fetchImageUrl('/files/a.png')).rejects.toMatchObject({
      status: 404,
      message: 'Не удалось загрузить изображение (404)',
    });
    expect(server.to('/files/a.png')).toHaveLength(2);
  });
});
