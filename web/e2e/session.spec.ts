import { buildProbe } from './harness/probeBuild';
import { expect, test } from './harness/fixtures';
import { startLocalServer, type RunningServer } from './harness/localServer';

// The renewal test needs access tokens that expire within the test, so it runs its own server with a
// short token lifetime instead of the suite's shared one, which other tests use for minutes.
const accessTtlSeconds = 3;
const demoLogin = 'admin@demo.velmo.test';
const demoPassword = 'velmo-demo';

test.describe('session store against the local Service API', () => {
  let server: RunningServer;
  let probe: Awaited<ReturnType<typeof buildProbe>>;

  test.beforeAll(async () => {
    test.setTimeout(120_000);
    probe = await buildProbe();
    // A refresh token used again within the grace window gets the same new pair; the refused-token
    // case below uses it again later than that.
    server = await startLocalServer(
      ['--access-ttl', String(accessTtlSeconds), '--refresh-grace', '1'],
      probe.dir,
    );
  });

  test.afterAll(async () => {
    await server?.stop();
    probe?.remove();
  });

  test('signs in, calls /users/me and, once the token has expired, renews it once and repeats', async ({
    page,
    request,
  }) => {
    const calls: string[] = [];
    page.on('response', (response) => {
      const url = new URL(response.url());
      if (url.pathname.startsWith('/api/v1/')) {
        calls.push(`${response.request().method()} ${url.pathname.slice(7)} ${response.status()}`);
      }
    });

    await page.goto(`${server.baseUrl}/`);
    await expect(page.getByTestId('signed-in-as')).toHaveText('Нет входа');

    const status = await page.evaluate(
      ([login, password]) => window.velmoProbe.sessionStore.login(login, password),
      [demoLogin, demoPassword],
    );
    expect(status).toBe('ok');
    const me = await page.evaluate(() =>
      window.velmoProbe.api.get<{ id: string; name: string }>('/users/me'),
    );
    await expect(page.getByTestId('signed-in-as')).toHaveText(`${me.name} (аккаунтов: 1)`);
    const first = await page.evaluate(() => window.velmoProbe.sessionStore.snapshot());
    expect(first.user?.id).toBe(me.id);
    expect(first.company).toBeTruthy();
    expect(calls).toEqual(['POST /auth/login 200', 'GET /users/me 200']);

    // Wait until the Service API itself refuses the first access token.
    await expect
      .poll(
        async () =>
          (
            await request.get(`${server.baseUrl}/api/v1/users/me`, {
              headers: { Authorization: `Bearer ${first.accessToken}` },
            })
          ).status(),
        { timeout: (accessTtlSeconds + 5) * 1000, intervals: [500] },
      )
      .toBe(401);

    calls.length = 0;
    const again = await page.evaluate(() =>
      window.velmoProbe.api.get<{ id: string; name: string }>('/users/me'),
    );
    expect(again.id).toBe(me.id);
    expect(calls).toEqual(['GET /users/me 401', 'POST /auth/refresh 200', 'GET /users/me 200']);

    const renewed = await page.evaluate(() => window.velmoProbe.sessionStore.snapshot());
    expect(renewed.accessToken).not.toBe(first.accessToken);
    expect(renewed.refreshToken).not.toBe(first.refreshToken);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('velmo-auth-v2') ?? 'null'));
    expect(stored).toMatchObject({
      activeId: first.persisted.activeId,
      sessions: [{ accessToken: renewed.accessToken, refreshToken: renewed.refreshToken }],
    });
  });

  test('signs out with "Сессия истекла. Войдите снова." when the refresh token is refused', async ({
    page,
    request,
  }) => {
    await page.goto(`${server.baseUrl}/`);
    await page.evaluate(
      ([login, password]) => window.velmoProbe.sessionStore.login(login, password),
      [demoLogin, demoPassword],
    );
    const first = await page.evaluate(() => window.velmoProbe.sessionStore.snapshot());

    // Another client uses the same refresh token first, so the page's copy is dead.
    const stolen = await request.post(`${server.baseUrl}/api/v1/auth/refresh`, {
      data: { refresh_token: first.refreshToken },
    });
    expect(stolen.status()).toBe(200);
    await expect
      .poll(
        async () =>
          (
            await request.get(`${server.baseUrl}/api/v1/users/me`, {
              headers: { Authorization: `Bearer ${first.accessToken}` },
            })
          ).status(),
        { timeout: (accessTtlSeconds + 5) * 1000, intervals: [500] },
      )
      .toBe(401);

    const failure = await page.evaluate(() =>
      window.velmoProbe.api.get('/users/me').then(
        () => null,
        (error: { name: string; status: number; message: string }) => ({
          name: error.name,
          status: error.status,
          message: error.message,
        }),
      ),
    );
    expect(failure).toEqual({ name: 'ApiError', status: 401, message: 'Сессия истекла. Войдите снова.' });
    await expect(page).toHaveURL(`${server.baseUrl}/login/?next=%2Fcabinet%2F`);
    await expect(page.getByTestId('signed-in-as')).toHaveText('Нет входа');
    expect(await page.evaluate(() => localStorage.getItem('velmo-auth-v2'))).toBe(
      JSON.stringify({ sessions: [], activeId: null }),
    );
  });
});
