import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeServer, jsonResponse, resetBrowser } from '../../../test/clientHarness';
import { AuthError, authErrorText, authRequest, withQuery } from './authRequest';

afterEach(resetBrowser);

describe('authErrorText: the order of the rules', () => {
  it.each([
    [
      'feature_unavailable on forgot-password',
      '/auth/forgot-password',
      404,
      'auth/feature_unavailable',
      undefined,
      'Восстановление пароля сейчас недоступно. Обратитесь к администратору компании.',
    ],
    [
      'feature_unavailable on a registration path',
      '/auth/register/send-code',
      404,
      'auth/feature_unavailable',
      undefined,
      'Регистрация сейчас недоступна. Доступ выдает администратор компании.',
    ],
    [
      'feature_unavailable elsewhere',
      '/auth/passkey/login/begin',
      404,
      'auth/feature_unavailable',
      undefined,
      'Этот способ входа сейчас недоступен.',
    ],
    [
      'weak_password by reason',
      '/auth/register',
      400,
      'auth/weak_password',
      'contains_login',
      'Пароль не должен содержать почту или логин.',
    ],
    [
      'weak_password with an unknown reason',
      '/auth/register',
      400,
      'auth/weak_password',
      'too_blue',
      'Пароль не соответствует требованиям. Используйте другой пароль.',
    ],
    [
      'a code of the table, even on 429',
      '/auth/login',
      429,
      'auth/account_locked',
      undefined,
      'Слишком много неудачных попыток. Повторите позже.',
    ],
    [
      'a wrong password',
      '/auth/login',
      401,
      'auth/invalid_credentials',
      undefined,
      'Неверный логин или пароль.',
    ],
    [
      'an unknown code on 429',
      '/auth/login/request-code',
      429,
      'auth/too_many',
      undefined,
      'Слишком много запросов. Повторите позже.',
    ],
    [
      'an unknown code',
      '/auth/login',
      500,
      'server/oops',
      undefined,
      'Не удалось выполнить запрос. Повторите позже.',
    ],
    ['no code', '/auth/login', 502, undefined, undefined, 'Не удалось выполнить запрос. Повторите позже.'],
  ])('%s', (_case, path, status, code, reason, text) => {
    expect(authErrorText(path, status, code, reason)).toBe(text);
  });
});

describe('authRequest', () => {
  it('posts JSON without a bearer token and reads the answer', async () => {
    localStorage.setItem('velmo-auth-v2', JSON.stringify({ sessions: [], activeId: null }));
    const server = fakeServer(() => jsonResponse(200, { ok: true }));
    await expect(authRequest('/auth/login', { login: 'a', password: 'b' })).resolves.toEqual({ ok: true });
    expect(server.requests[0]).toMatchObject({
      url: '/api/v1/auth/login',
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: { login: 'a', password: 'b' },
    });
  });

  it('gets without a body, posts an empty body when forced, and reads an unreadable answer as {}', async () => {
    const server = fakeServer(() => new Response('not json', { status: 200 }));
    await expect(
      authRequest(withQuery('/auth/device-link/poll', { token: 'a b&c', company: '' })),
    ).resolves.toEqual({});
    await authRequest('/auth/device-link/start', undefined, undefined, true);
    expect(server.requests.map((r) => `${r.method} ${r.path}`)).toEqual([
      'GET /auth/device-link/poll?token=a+b%26c',
      'POST /auth/device-link/start',
    ]);
    expect(server.requests[1].body).toBeUndefined();
  });

  it('throws AuthError with the code from `error` and the reason-specific text', async () => {
    fakeServer(() =>
      jsonResponse(400, { error: 'auth/weak_password', reason: 'too_short', message: 'short' }),
    );
    const error = await authRequest('/auth/register', {}).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(AuthError);
    expect(error).toMatchObject({
      code: 'auth/weak_password',
      status: 400,
      message: 'Пароль должен содержать не менее 6 символов.',
    });
  });

  it('turns a network failure into network/unavailable and lets an abort through', async () => {
    fakeServer(() => {
      throw new TypeError('Failed to fetch');
    });
    await expect(authRequest('/auth/methods')).rejects.toMatchObject({
      name: 'AuthError',
      code: 'network/unavailable',
      message: 'Не удалось связаться с сервером. Проверьте сеть и повторите.',
    });
    const controller = new AbortController();
    controller.abort();
    const aborted = await authRequest('/auth/methods', undefined, controller.signal).catch((e: unknown) => e);
    expect(aborted).not.toBeInstanceOf(AuthError);
    expect((aborted as Error).name).toBe('AbortError');
    vi.unstubAllGlobals();
  });
});
