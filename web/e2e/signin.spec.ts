import type { Page } from '@playwright/test';
import { expect, test } from './harness/fixtures';
import { startLocalServer, type RunningServer } from './harness/localServer';
import { outboxFiles, readOutbox, waitForMail } from './harness/outbox';
import { totpCode } from './harness/totp';

// The sign-in page against the local Service API. These tests approve phone sign-ins through the
// server's test routes, so they run on a server of their own started with them.
const password = 'velmo-demo';
const admin = 'admin@demo.velmo.test';
const twoCompanies = 'manager@demo.velmo.test';
const withTotp = 'chief@demo.velmo.test';

test.describe('sign-in page', () => {
  let server: RunningServer;
  test.beforeAll(async () => {
    server = await startLocalServer(['--test-control']);
  });
  test.afterAll(async () => {
    await server?.stop();
  });

  const open = async (page: Page, search = '') => {
    await page.goto(`${server.baseUrl}/login/${search}`);
    await expect(page.getByRole('heading', { level: 1, name: 'Вход в кабинет Velmo' })).toBeVisible();
  };

  // Read through the browser context, not the page, which may be moving on to its next address.
  const storedAccounts = async (page: Page) => {
    const { origins } = await page.context().storageState();
    const entry = origins
      .find((o) => o.origin === server.baseUrl)
      ?.localStorage.find((item) => item.name === 'velmo-auth-v2');
    return entry ? JSON.parse(entry.value) : null;
  };

  const signInWithPassword = async (page: Page, login: string, secret = password) => {
    await page.getByRole('button', { name: 'Войти по паролю' }).click();
    await page.getByLabel('Почта или логин').fill(login);
    await page.getByLabel('Пароль', { exact: true }).fill(secret);
    await page.getByRole('button', { name: 'Войти', exact: true }).click();
  };

  const typeCode = async (page: Page, code: string) => {
    await page.getByLabel('Цифра 1 из 6').click();
    await page.keyboard.type(code);
  };

  test('e-mail code: the code comes to the outbox, the countdown runs, the cabinet opens', async ({
    page,
  }) => {
    await open(page);
    const before = outboxFiles(server.dataDir);
    await page.getByLabel('Почта').fill(admin);
    await page.getByRole('button', { name: 'Получить код' }).click();

    await expect(page.getByRole('heading', { level: 1, name: 'Код из письма' })).toBeVisible();
    await expect(page.getByText(`Если такой аккаунт существует, код отправлен на ${admin}.`)).toBeVisible();
    await expect(page.getByText('Повторная отправка через 1:00')).toBeVisible();
    await expect(page.getByText(/Повторная отправка через 0:5\d/)).toBeVisible();

    const mail = await waitForMail(server.dataDir, admin, before);
    const code = /\b(\d{6})\b/.exec(mail.text)?.[1];
    expect(code).toBeDefined();
    await typeCode(page, code!);

    await expect(page).toHaveURL(`${server.baseUrl}/cabinet/`);
    await expect(page.getByTestId('cabinet-frame')).toBeVisible();
    const stored = await storedAccounts(page);
    expect(stored.sessions).toHaveLength(1);
    expect(stored.sessions[0]).toMatchObject({ company: 'demo', user: { email: admin } });
    expect(stored.activeId).toBe(stored.sessions[0].id);
  });

  test('password: a wrong one is refused, the right one signs in and honours next', async ({ page }) => {
    const target = '/cabinet/tickets/?status=open';
    await open(page, `?next=${encodeURIComponent(`${target}&add=1`)}`);
    await signInWithPassword(page, admin, 'not-the-password');
    await expect(page.getByRole('alert')).toHaveText('Неверный логин или пароль.');
    await expect(page.getByLabel('Пароль', { exact: true })).toBeFocused();

    const landed = page.waitForRequest((request) =>
      new URL(request.url()).pathname.startsWith('/cabinet/tickets/'),
    );
    await page.getByLabel('Пароль', { exact: true }).fill(password);
    await page.getByRole('button', { name: 'Войти', exact: true }).click();
    const request = await landed;
    const url = new URL(request.url());
    expect(url.pathname + url.search).toBe(target);
    expect((await storedAccounts(page)).sessions[0].user.email).toBe(admin);
  });

  test('a person in two companies chooses one', async ({ page }) => {
    await open(page);
    await signInWithPassword(page, twoCompanies);
    await expect(page.getByRole('heading', { level: 1, name: 'Выбор компании' })).toBeVisible();
    await expect(page.getByRole('button', { name: 'ООО «Лифт-Сервис Юг»' })).toBeVisible();
    await page.getByRole('button', { name: 'ООО «Подъем»' }).click();

    await expect(page).toHaveURL(`${server.baseUrl}/cabinet/`);
    const stored = await storedAccounts(page);
    expect(stored.sessions).toHaveLength(1);
    expect(stored.sessions[0]).toMatchObject({ company: 'podem', user: { email: twoCompanies } });
  });

  test.describe('second factor', () => {
    const enrolment = () => {
      const mail = readOutbox(server.dataDir).find((m) => m.to === withTotp && /otpauth:/.test(m.text));
      expect(mail, 'the demo second factor is described in the outbox').toBeDefined();
      const secret = /secret=([A-Z2-7]+)/.exec(mail!.text)![1];
      const recovery = [...mail!.text.matchAll(/\b([a-z0-9]{4}-[a-z0-9]{4})\b/g)].map((m) => m[1]);
      return { secret, recovery };
    };

    test('a code from the authenticator application', async ({ page }) => {
      const { secret } = enrolment();
      await open(page);
      await signInWithPassword(page, withTotp);
      await expect(page.getByRole('heading', { level: 1, name: 'Подтверждение входа' })).toBeVisible();
      await typeCode(page, '000000' === totpCode(secret) ? '111111' : '000000');
      await expect(page.getByRole('alert')).toHaveText('Неверный код подтверждения.');

      await typeCode(page, totpCode(secret));
      await expect(page).toHaveURL(`${server.baseUrl}/cabinet/`);
      expect((await storedAccounts(page)).sessions[0].user.email).toBe(withTotp);
    });

    test('a recovery code, which works only once', async ({ page }) => {
      const { recovery } = enrolment();
      expect(recovery.length).toBeGreaterThan(1);
      for (const attempt of ['first', 'again']) {
        await open(page);
        await signInWithPassword(page, withTotp);
        await page.getByRole('button', { name: 'Использовать код восстановления' }).click();
        await expect(page.getByText('Введите один из сохраненных кодов восстановления.')).toBeVisible();
        await page.getByLabel('Код восстановления').fill(recovery[0]);
        await page.getByRole('button', { name: 'Войти', exact: true }).click();
        if (attempt === 'first') {
          await expect(page).toHaveURL(`${server.baseUrl}/cabinet/`);
        } else {
          await expect(page.getByRole('alert')).toHaveText('Неверный код подтверждения.');
        }
      }
    });
  });

  test('the additional password after the password', async ({ page }) => {
    await open(page);
    await signInWithPassword(page, 'engineer@demo.velmo.test');
    await expect(page.getByRole('heading', { level: 1, name: 'Дополнительный пароль' })).toBeVisible();
    await expect(page.getByText(/Подсказка: /)).toBeVisible();
    await page.getByLabel('Пароль', { exact: true }).fill(password);
    await page.getByRole('button', { name: 'Войти', exact: true }).click();
    await expect(page).toHaveURL(`${server.baseUrl}/cabinet/`);
  });

  test('a passkey is refused while the server registers none', async ({ page }) => {
    await open(page);
    await page.getByRole('button', { name: 'Ключ доступа' }).click();
    await page.getByRole('button', { name: 'Войти по ключу доступа' }).click();
    await expect(page.getByRole('alert')).toHaveText('Этот способ входа сейчас недоступен.');
  });

  test('forgot password sends a reset link to the outbox', async ({ page }) => {
    await open(page);
    await page.getByRole('button', { name: 'Войти по паролю' }).click();
    await page.getByRole('button', { name: 'Забыли пароль?' }).click();
    await expect(page.getByRole('heading', { level: 1, name: 'Восстановление пароля' })).toBeVisible();
    const before = outboxFiles(server.dataDir);
    await page.getByLabel('Почта').fill(admin);
    await page.getByRole('button', { name: 'Восстановить пароль' }).click();

    await expect(page.getByRole('heading', { level: 1, name: 'Письмо для восстановления' })).toBeVisible();
    await expect(
      page.getByText(`Если такой аккаунт существует, ссылка отправлена на ${admin}.`),
    ).toBeVisible();
    const mail = await waitForMail(server.dataDir, admin, before);
    expect(mail.text).toMatch(/\/reset-password\/\?token=[A-Za-z0-9_-]{20,}/);
    // The phone panel beside the form offers a way back too; this is the form's own.
    await page
      .getByRole('region', { name: 'Письмо для восстановления' })
      .getByRole('button', { name: 'Вернуться ко входу' })
      .click();
    await expect(page.getByRole('heading', { level: 1, name: 'Вход по паролю' })).toBeVisible();
  });

  test.describe('phone QR panel', () => {
    test.use({ viewport: { width: 1280, height: 860 } });

    const shownToken = async (page: Page, start: () => Promise<unknown>) => {
      const answer = page.waitForResponse((r) => r.url().endsWith('/api/v1/auth/device-link/start'));
      await start();
      const { token } = await (await answer).json();
      await expect(page.getByRole('img', { name: 'QR-код для входа с телефона' })).toBeVisible();
      await expect(page.getByText('Отсканируйте QR-код в приложении Velmo на телефоне.')).toBeVisible();
      return token as string;
    };

    const decide = (token: string, decision: 'approve' | 'reject') =>
      fetch(`${server.baseUrl}/api/v1/_test/device-links/${decision}`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(decision === 'approve' ? { token, login: admin } : { token }),
      });

    test('a sign-in approved on the phone opens the cabinet; a refused one asks for a new code', async ({
      page,
    }) => {
      const first = await shownToken(page, () => open(page));
      expect((await decide(first, 'reject')).status).toBe(204);
      await expect(page.getByText('Вход отменен')).toBeVisible();
      await expect(
        page.getByText('На телефоне вход отклонен. Для новой попытки нужен новый QR-код.'),
      ).toBeVisible();

      const second = await shownToken(page, () =>
        page.getByRole('button', { name: 'Обновить QR-код' }).click(),
      );
      expect(second).not.toBe(first);
      expect((await decide(second, 'approve')).status).toBe(204);
      await expect(page).toHaveURL(`${server.baseUrl}/cabinet/`);
      expect((await storedAccounts(page)).sessions[0].user.email).toBe(admin);
    });
  });
});
