import { createHash } from 'node:crypto';
import { expect, test } from './harness/fixtures';
import { startLocalServer, type RunningServer } from './harness/localServer';

// Yandex ID and MAX cannot be reached from here. The server's stand-ins (--test-providers) keep their
// contract, and the provider's own page is replaced at the browser boundary: the authorisation page of
// Yandex ID answers with a redirect back, as it would once the person agreed.
const admin = 'admin@demo.velmo.test';
const twoCompanies = 'manager@demo.velmo.test';

const base64url = (data: string | Buffer) => Buffer.from(data).toString('base64url');

test.describe('outside sign-in providers', () => {
  let server: RunningServer;
  test.beforeAll(async () => {
    server = await startLocalServer(['--test-control', '--test-providers']);
  });
  test.afterAll(async () => {
    await server?.stop();
  });

  test('Yandex ID: PKCE out and back, the state checked, next kept', async ({ page }) => {
    let challenge = '';
    await page.route('https://oauth.yandex.ru/**', async (route) => {
      const asked = new URL(route.request().url());
      expect(asked.pathname).toBe('/authorize');
      expect(asked.searchParams.get('client_id')).toBe('velmo-local-test');
      expect(asked.searchParams.get('code_challenge_method')).toBe('S256');
      expect(asked.searchParams.get('response_type')).toBe('code');
      challenge = asked.searchParams.get('code_challenge')!;
      const back = new URL(asked.searchParams.get('redirect_uri')!);
      back.searchParams.set('code', `test.${base64url(JSON.stringify({ login: admin, challenge }))}`);
      back.searchParams.set('state', asked.searchParams.get('state')!);
      await route.fulfill({ status: 302, headers: { Location: back.toString() } });
    });
    const exchanged = page.waitForRequest((r) => r.url().endsWith('/api/v1/auth/yandex'));

    await page.goto(`${server.baseUrl}/login/?next=${encodeURIComponent('/design/')}`);
    await page.getByRole('button', { name: 'Яндекс ID' }).click();
    await expect(page.getByText('Яндекс ID должен быть связан с аккаунтом Velmo.')).toBeVisible();
    await page.getByRole('button', { name: 'Войти через Яндекс ID' }).click();

    const body = (await exchanged).postDataJSON();
    expect(createHash('sha256').update(body.codeVerifier).digest('base64url')).toBe(challenge);
    await expect(page).toHaveURL(`${server.baseUrl}/design/`);
  });

  test('Yandex ID: a return with a state that is not ours is refused', async ({ page }) => {
    await page.goto(`${server.baseUrl}/login/?state=w.forged&code=test.x`);
    await expect(page.getByRole('alert')).toHaveText(
      'Не удалось подтвердить вход через Яндекс ID. Начните вход заново.',
    );
    await expect(page).toHaveURL(`${server.baseUrl}/login/`);
  });

  test('MAX: the deep link as a QR code, approval in the messenger, then the company', async ({ page }) => {
    await page.goto(`${server.baseUrl}/login/`);
    await page.getByRole('button', { name: 'MAX' }).click();
    const started = page.waitForResponse((r) => r.url().endsWith('/api/v1/auth/login/max/start'));
    await page.getByRole('button', { name: 'Получить QR-код для MAX' }).click();
    const { token, deepLink } = await (await started).json();

    await expect(page.getByRole('img', { name: 'QR-код для входа через MAX' })).toBeVisible();
    await expect(page.getByRole('link', { name: 'Открыть MAX' })).toHaveAttribute('href', deepLink);
    await expect(page.getByText('Ожидание подтверждения в MAX…')).toBeVisible();

    const approve = await fetch(`${server.baseUrl}/api/v1/_test/device-links/approve`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ token, login: twoCompanies }),
    });
    expect(approve.status).toBe(204);
    await expect(page.getByRole('heading', { level: 1, name: 'Выбор компании' })).toBeVisible({
      timeout: 10_000,
    });
    await page.getByRole('button', { name: 'ООО «Подъем»' }).click();
    await expect(page).toHaveURL(`${server.baseUrl}/cabinet/`);
  });
});
