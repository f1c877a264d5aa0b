import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  account,
  fakeServer,
  jsonResponse,
  loadClient,
  resetBrowser,
  signInResult,
  storeAccounts,
  storedAccounts,
} from '../../test/clientHarness';

beforeEach(resetBrowser);
afterEach(resetBrowser);

describe('apiRequest: what is sent', () => {
  it('sends the bearer token, the JSON body and the filtered query', async () => {
    storeAccounts([account('u1', 'c1', 'one')]);
    const server = fakeServer(() => jsonResponse(200, { ok: true }));
    const { apiRequest } = await loadClient();

    const answer = await apiRequest('objects', {
      query: { page: 0, archived: false, q: '', owner: null, district: undefined, city: 'Тверь' },
      body: { name: 'Дом' },
      headers: { 'Idempotency-Key': 'k-1' },
    });

    expect(answer).toEqual({ ok: true });
    const [sent] = server.requests;
    expect(sent.url).toBe('/api/v1/objects?page=0&archived=false&city=%D0%A2%D0%B2%D0%B5%D1%80%D1%8C');
    expect(sent.method).toBe('POST');
    expect(sent.headers).toEqual({
      Authorization: 'Bearer access-one',
      'Content-Type': 'application/json',
      'Idempotency-Key': 'k-1',
    });
    expect(sent.body).toEqual({ name: 'Дом' });
  });

  it('sends no bearer header and no "?" when there is no token and no query left', async () => {
    const server = fakeServer(() => jsonResponse(200, []));
    const { api } = await loadClient();
    await api.get('/users', { q: '', page: null });
    expect(server.requests[0].url).toBe('/api/v1/users');
    expect(server.requests[0].method).toBe('GET');
    expect(server.requests[0].headers).toEqual({});
  });

  it('sends a raw body as is, in preference to a JSON body', async () => {
    const server = fakeServer(() => jsonResponse(200, { key: 'f1' }));
    const { apiRequest, api } = await loadClient();
    const form = new FormData();
    form.append('file', new Blob(['x']), 'a.txt');
    await apiRequest('/files', { raw: form, body: { ignored: true } });
    await api.upload('/files', form);
    for (const sent of server.requests) {
      expect(sent.method).toBe('POST');
      expect(sent.body).toBe(form);
      expect(sent.headers['Content-Type']).toBeUndefined();
    }
  });

  it.each([
    ['get', (a: Api) => a.get('/x', { n: 1 }), 'GET', '/x?n=1', undefined],
    ['post', (a: Api) => a.post('/x', { n: 1 }), 'POST', '/x', { n: 1 }],
    ['patch', (a: Api) => a.patch('/x', { n: 1 }), 'PATCH', '/x', { n: 1 }],
    ['put', (a: Api) => a.put('/x', { n: 1 }), 'PUT', '/x', { n: 1 }],
    ['del with a query', (a: Api) => a.del('/x', { id: 3 }), 'DELETE', '/x?id=3', undefined],
    ['del with a body', (a: Api) => a.del('/x', undefined, { ids: [1, 2] }), 'DELETE', '/x', { ids: [1, 2] }],
  ])('api.%s', async (_name, call, method, path, body) => {
    const server = fakeServer(() => jsonResponse(204));
    const { api } = await loadClient();
    await expect(call(api)).resolves.toBeUndefined();
    expect(server.requests[0]).toMatchObject({ method, path, body });
  });

  it('reads an empty answer as nothing', async () => {
    fakeServer(() => new Response('', { status: 200 }));
    const { api } = await loadClient();
    await expect(api.get('/x')).resolves.toBeUndefined();
  });
});

type Api = Awaited<ReturnType<typeof loadClient>>['api'];

describe('apiRequest: failures', () => {
  it.each([
    [
      'a fixed text by code',
      422,
      { code: 'forbidden', message: 'nope' },
      'Недостаточно прав для этого действия.',
      'forbidden',
    ],
    [
      'the code taken from `error`',
      409,
      { error: 'storage_unavailable' },
      'Хранилище файлов временно недоступно. Повторите позже.',
      'storage_unavailable',
    ],
    [
      "the server's message for other codes",
      409,
      { code: 'tickets/stale', message: 'Заявка изменилась' },
      'Заявка изменилась',
      'tickets/stale',
    ],
    ['the status text without a message', 500, { code: 'x/y' }, 'Ошибка запроса (500)', 'x/y'],
    [
      'the status text for a body that is no JSON',
      502,
      '<html>bad gateway</html>',
      'Ошибка запроса (502)',
      undefined,
    ],
  ])('shows %s', async (_case, status, body, message, code) => {
    fakeServer(() =>
      typeof body === 'string' ? new Response(body, { status }) : jsonResponse(status, body),
    );
    const { api, ApiError, NetError } = await loadClient();
    const error = await api.get('/x').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toBeInstanceOf(NetError);
    expect(error).toMatchObject({ name: 'ApiError', status, message, code, offline: false });
    expect((error as { data: unknown }).data).toEqual(typeof body === 'string' ? undefined : body);
  });

  it('turns a network failure into an offline NetError and lets an abort through', async () => {
    fakeServer(() => {
      throw new TypeError('Failed to fetch');
    });
    const { api, NetError } = await loadClient();
    const offline = await api.get('/x').catch((e: unknown) => e);
    expect(offline).toBeInstanceOf(NetError);
    expect(offline).toMatchObject({
      status: 0,
      offline: true,
      code: 'network_unreachable',
      message: 'Не удалось связаться с сервером. Проверьте подключение к интернету и повторите попытку.',
    });

    const controller = new AbortController();
    controller.abort();
    const aborted = await api.get('/x', undefined, controller.signal).catch((e: unknown) => e);
    expect(aborted).not.toBeInstanceOf(NetError);
    expect((aborted as Error).name).toBe('AbortError');
  });

  it('marks the session suspended on 403 tenant_suspended', async () => {
    storeAccounts([account('u1', 'c1')]);
    fakeServer(() => jsonResponse(403, { code: 'tenant_suspended' }));
    const { api, sessionStore } = await loadClient();
    await expect(api.get('/objects')).rejects.toMatchObject({
      status: 403,
      message: 'Доступ компании приостановлен. Свяжитесь с поддержкой.',
    });
    expect(sessionStore.snapshot().scope).toBe('support');
    expect(storedAccounts()?.sessions[0].scope).toBe('support');
  });
});

describe('apiRequest: token renewal', () => {
  it('renews once for two calls that get 401 together, and repeats each once', async () => {
    storeAccounts([account('u1', 'c1', 'old')]);
    let releaseRefresh = () => {};
    const refreshGate = new Promise<void>((resolve) => (releaseRefresh = resolve));
    const server = fakeServer(async (req) => {
      if (req.path === '/auth/refresh') {
        await refreshGate;
        return jsonResponse(200, signInResult('u1', 'c1', 'new'));
      }
      if (req.headers.Authorization !== 'Bearer access-new')
        return jsonResponse(401, { code: 'auth/token_expired' });
      return jsonResponse(200, { path: req.path });
    });
    const { api, sessionStore } = await loadClient();

    const first = api.get('/a');
    const second = api.get('/b');
    await new Promise((resolve) => setTimeout(resolve, 0));
    releaseRefresh();

    await expect(Promise.all([first, second])).resolves.toEqual([{ path: '/a' }, { path: '/b' }]);
    expect(server.to('/auth/refresh')).toHaveLength(1);
    expect(server.to('/auth/refresh')[0].body).toEqual({ refresh_token: 'refresh-old' });
    expect(server.to('/auth/refresh')[0].headers.Authorization).toBeUndefined();
    expect(server.to('/a')).toHaveLength(2);
    expect(server.to('/b')).toHaveLength(2);
    expect(sessionStore.snapshot()).toMatchObject({ accessToken: 'access-new', refreshToken: 'refresh-new' });
    expect(storedAccounts()).toMatchObject({
      activeId: 'u1:c1',
      sessions: [{ id: 'u1:c1', accessToken: 'access-new' }],
    });
  });

  it('repeats without a second renewal when another call renewed the token meanwhile', async () => {
    storeAccounts([account('u1', 'c1', 'old')]);
    let answerSlowCall = () => {};
    const slowGate = new Promise<void>((resolve) => (answerSlowCall = resolve));
    const server = fakeServer(async (req) => {
      if (req.path === '/auth/refresh') return jsonResponse(200, signInResult('u1', 'c1', 'new'));
      if (req.path === '/slow' && req.headers.Authorization === 'Bearer access-old') await slowGate;
      if (req.headers.Authorization !== 'Bearer access-new') return jsonResponse(401);
      return jsonResponse(200, {});
    });
    const { api } = await loadClient();
    const slow = api.get('/slow');
    await api.get('/fast');
    answerSlowCall();
    await slow;
    expect(server.to('/auth/refresh')).toHaveLength(1);
    expect(server.to('/slow')).toHaveLength(2);
  });

  it('fails with the second answer when the repeat gets 401 too, without a third try', async () => {
    storeAccounts([account('u1', 'c1', 'old')]);
    const server = fakeServer((req) =>
      req.path === '/auth/refresh'
        ? jsonResponse(200, signInResult('u1', 'c1', 'new'))
        : jsonResponse(401, { code: 'auth/unauthorized', message: 'Нет доступа к ресурсу' }),
    );
    const { api, loads, sessionStore } = await loadClient();
    await expect(api.get('/objects')).rejects.toMatchObject({
      status: 401,
      message: 'Нет доступа к ресурсу',
      code: 'auth/unauthorized',
    });
    expect(server.to('/objects')).toHaveLength(2);
    expect(server.to('/auth/refresh')).toHaveLength(1);
    expect(sessionStore.isAuthenticated()).toBe(true);
    expect(loads).not.toHaveBeenCalled();
  });

  it.each([
    ['the refresh token is refused', () => jsonResponse(401, { code: 'auth/invalid_refresh' })],
    ['the renewal gets no answer', () => Promise.reject(new TypeError('Failed to fetch'))],
  ])('signs every account out when %s', async (_case, refreshAnswer) => {
    storeAccounts([account('u1', 'c1', 'one'), account('u1', 'c2', 'two')]);
    const server = fakeServer((req) => (req.path === '/auth/refresh' ? refreshAnswer() : jsonResponse(401)));
    const { api, loads, sessionStore } = await loadClient();

    await expect(api.get('/objects')).rejects.toMatchObject({
      name: 'ApiError',
      status: 401,
      message: 'Сессия истекла. Войдите снова.',
    });
    expect(server.to('/objects')).toHaveLength(1);
    expect(sessionStore.isAuthenticated()).toBe(false);
    expect(sessionStore.accountCount()).toBe(0);
    await expect.poll(() => loads.mock.calls).toEqual([['/login/?next=%2Fcabinet%2F']]);
  });
});
