import type { Page } from '@playwright/test';
import { openCabinet, signInThroughApi, signInToCabinet } from './harness/cabinetSession';
import { expect, test } from './harness/fixtures';
import { useSuiteServer } from './harness/suiteServer';

// The cabinet against its own local Service API with the test control routes, so that tests may
// suspend companies and change people without disturbing the suite's shared server.

const sidebar = (page: Page) => page.getByRole('navigation', { name: 'Разделы кабинета' });
const tabStrip = (page: Page) => page.getByRole('tablist', { name: 'Открытые разделы' });

/** Sign-in is another page; here it only has to be reached. */
async function stubSignInPage(page: Page) {
  await page.route(
    (url) => url.pathname === '/login/',
    (route) =>
      route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>Вход</title><p>Вход</p>' }),
  );
}

/** Marks the loaded document, so a test can tell that no page load happened since. */
async function markDocument(page: Page) {
  await page.evaluate(() => ((window as unknown as { cabinetMark: number }).cabinetMark = 1));
}
async function expectSameDocument(page: Page) {
  expect(await page.evaluate(() => (window as unknown as { cabinetMark?: number }).cabinetMark)).toBe(1);
}

test.describe('cabinet', () => {
  const suite = useSuiteServer(['--test-control']);

  async function control(page: Page, path: string, data: unknown) {
    const response = await page.request.post(`${suite.base}/api/v1/_test${path}`, { data });
    expect(response.ok(), await response.text()).toBe(true);
  }

  test('a visitor without a session is sent to sign-in with the address to come back to', async ({
    page,
  }) => {
    await stubSignInPage(page);
    await page.goto(`${suite.base}/cabinet/tickets/?status=new`);
    await expect(page).toHaveURL(
      `${suite.base}/login/?next=${encodeURIComponent('/cabinet/tickets/?status=new')}`,
    );
  });

  test('a support hand-over the server refuses shows the failed support session', async ({ page }) => {
    await page.goto(`${suite.base}/healthz`);
    await page.evaluate(() =>
      localStorage.setItem('velmo-support-handoff', JSON.stringify({ token: 'not-a-token', at: Date.now() })),
    );
    await page.goto(`${suite.base}/cabinet/?support_session=1`);
    await expect(page.getByRole('heading', { name: 'Сессия поддержки не открылась' })).toBeVisible();
    await expect(page.getByRole('link', { name: 'Вернуться в штаб' })).toHaveAttribute('href', '/staff/');
    await expect(page).toHaveURL(`${suite.base}/cabinet/`);
  });

  test('support mode shows the banner, reads the company and is refused every write', async ({ page }) => {
    const access = await page.request.post(`${suite.base}/api/v1/_test/support-access`, {
      data: { company: 'demo' },
    });
    expect(access.ok(), await access.text()).toBe(true);
    const { token } = (await access.json()) as { token: string };
    await page.route(
      (url) => url.pathname === '/staff/',
      (route) => route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>Штаб</title>' }),
    );
    await page.goto(`${suite.base}/healthz`);
    await page.evaluate((handed) => {
      localStorage.clear();
      localStorage.setItem('velmo-support-handoff', JSON.stringify({ token: handed, at: Date.now() }));
    }, token);
    await page.goto(`${suite.base}/cabinet/?support_session=1`);

    await expect(
      page.getByText(
        'Режим поддержки: вы смотрите кабинет клиента как оператор платформы — только чтение, сессия 15 минут.',
      ),
    ).toBeVisible();
    await expect(page).toHaveURL(`${suite.base}/cabinet/`);
    await expect(sidebar(page).getByRole('link', { name: 'Роли и доступ' })).toBeVisible();
    await sidebar(page).getByRole('link', { name: 'Роли и доступ' }).click();
    await expect(page.getByRole('tabpanel', { name: 'Роли и доступ' })).toBeVisible();

    // The support record lives in this tab only, and no rights hint is kept for it.
    const stored = await page.evaluate(() => ({
      accounts: localStorage.getItem('velmo-auth-v2'),
      hint: localStorage.getItem('velmo.caps.hint.v1'),
      support: sessionStorage.getItem('velmo-support-session'),
    }));
    expect(stored.accounts).toBeNull();
    expect(stored.hint).toBeNull();
    expect(JSON.parse(stored.support!).company).toBe('demo');

    // Writes are refused with the text the client shows for them.
    const refusal = await page.evaluate(async () => {
      const { accessToken } = JSON.parse(sessionStorage.getItem('velmo-support-session')!);
      const response = await fetch('/api/v1/users/me', {
        method: 'PATCH',
        headers: { Authorization: `Bearer ${accessToken}`, 'Content-Type': 'application/json' },
        body: JSON.stringify({ name: 'Оператор' }),
      });
      return { status: response.status, body: await response.json() };
    });
    expect(refusal).toEqual({
      status: 403,
      body: expect.objectContaining({
        code: 'impersonation_read_only',
        message: 'Режим просмотра компании — изменения запрещены.',
      }),
    });

    await page.getByRole('button', { name: 'Выйти из режима' }).click();
    await expect(page).toHaveURL(`${suite.base}/staff/`);
    expect(await page.evaluate(() => sessionStorage.getItem('velmo-support-session'))).toBeNull();
  });

  test('a mechanic sees only the sections their rights allow', async ({ page }) => {
    await openCabinet(page, suite.base, 'mechanic1@demo.velmo.test', '/cabinet/');
    const links = sidebar(page).getByRole('link');
    await expect(links).toHaveText([
      'Главная',
      'Объекты',
      'Заявки',
      'Осмотры и ТО',
      'Ключи и доступ',
      'График',
      'Журналы',
      'Документы',
      'Мессенджер',
      'Команда',
    ]);
    await expect(sidebar(page).getByRole('group', { name: 'Управление' })).toBeVisible();

    // An address outside the rights opens its tab with the refusal.
    await page.goto(`${suite.base}/cabinet/reports/`);
    await expect(page.getByText('Недостаточно прав')).toBeVisible();
    await expect(page.getByText('Нет доступа в отчеты. Доступ выдает администратор компании.')).toBeVisible();
    await expect(page).toHaveTitle('Отчеты — Кабинет');
  });

  test('a dispatcher opens sections as tabs, goes back and forward, and closes tabs with the keyboard', async ({
    page,
  }) => {
    await openCabinet(page, suite.base, 'dispatcher@demo.velmo.test', '/cabinet/');
    await markDocument(page);
    for (const section of ['Объекты', 'Заявки', 'Журналы']) {
      await sidebar(page).getByRole('link', { name: section }).click();
    }
    await expect(tabStrip(page).getByRole('tab')).toHaveText(['Главная', 'Объекты', 'Заявки', 'Журналы']);
    await expect(page).toHaveURL(`${suite.base}/cabinet/journals/`);
    await expect(tabStrip(page).getByRole('tab', { name: 'Журналы' })).toHaveAttribute(
      'aria-selected',
      'true',
    );
    await expect(sidebar(page).getByRole('link', { name: 'Журналы' })).toHaveAttribute(
      'aria-current',
      'page',
    );
    await expect(page.getByRole('heading', { level: 1 })).toHaveText('Журналы');

    await page.goBack();
    await expect(page).toHaveURL(`${suite.base}/cabinet/tickets/`);
    await expect(tabStrip(page).getByRole('tab', { name: 'Заявки' })).toHaveAttribute(
      'aria-selected',
      'true',
    );
    await page.goBack();
    await expect(tabStrip(page).getByRole('tab', { name: 'Объекты' })).toHaveAttribute(
      'aria-selected',
      'true',
    );
    await page.goForward();
    await expect(page).toHaveURL(`${suite.base}/cabinet/tickets/`);
    await expect(tabStrip(page).getByRole('tab', { name: 'Заявки' })).toHaveAttribute(
      'aria-selected',
      'true',
    );
    // History moves did not add tabs.
    await expect(tabStrip(page).getByRole('tab')).toHaveCount(4);

    const tickets = tabStrip(page).getByRole('tab', { name: 'Заявки' });
    await tickets.focus();
    await page.keyboard.press('ArrowRight');
    await expect(tabStrip(page).getByRole('tab', { name: 'Журналы' })).toBeFocused();
    await page.keyboard.press('Delete');
    await expect(tabStrip(page).getByRole('tab')).toHaveText(['Главная', 'Объекты', 'Заявки']);
    await expect(tickets).toBeFocused();
    await expect(page).toHaveURL(`${suite.base}/cabinet/tickets/`);
    await page.keyboard.press('Home');
    await page.keyboard.press('Delete');
    await expect(tabStrip(page).getByRole('tab')).toHaveCount(3);
    await page.keyboard.press('ArrowLeft');
    await expect(tickets).toBeFocused();
    await page.keyboard.press('Delete');
    await expect(tabStrip(page).getByRole('tab')).toHaveText(['Главная', 'Объекты']);
    await expect(page).toHaveURL(`${suite.base}/cabinet/objects/`);
    await expectSameDocument(page);
  });

  test('the consent dialog is answered against the server', async ({ page }) => {
    await control(page, '/memberships', {
      login: 'director@demo.velmo.test',
      company: 'demo',
      pdnAccepted: false,
    });
    const signIn = await openCabinet(page, suite.base, 'director@demo.velmo.test', '/cabinet/');
    const dialog = page.getByRole('dialog', { name: 'Согласие на обработку данных' });
    await expect(dialog).toBeVisible();
    await expect(dialog.getByRole('link', { name: 'Политика обработки данных' })).toHaveAttribute(
      'href',
      '/legal/privacy/',
    );
    await page.keyboard.press('Escape');
    await expect(dialog).toBeVisible();

    await dialog.getByRole('button', { name: 'Принять и продолжить' }).click();
    await expect(dialog).toBeHidden();
    await expect(page.getByTestId('cabinet-frame')).toBeVisible();
    const consent = await page.request.get(`${suite.base}/api/v1/company/consent`, {
      headers: { Authorization: `Bearer ${signIn.access_token}` },
    });
    expect((await consent.json()).needs_pdn).toBe(false);
  });

  test('an issued password is replaced by an own one before the cabinet opens', async ({ page }) => {
    await control(page, '/users', { login: 'mechanic2@demo.velmo.test', passwordChangeRequired: true });
    await openCabinet(page, suite.base, 'mechanic2@demo.velmo.test', '/cabinet/');
    await expect(page.getByRole('heading', { name: 'Создайте свой пароль' })).toBeVisible();
    const save = page.getByRole('button', { name: 'Сохранить' });
    await expect(save).toBeDisabled();

    await page.getByLabel('Выданный пароль').fill('wrong-issued');
    await page.getByLabel('Новый пароль').fill('Lift-Own-42');
    await page.getByLabel('Повтор пароля').fill('Lift-Own-43');
    await save.click();
    await expect(page.getByText('Пароли не совпадают.')).toBeVisible();

    await page.getByLabel('Повтор пароля').fill('Lift-Own-42');
    await save.click();
    await expect(page.getByText('Выданный пароль введен неверно.')).toBeVisible();

    await page.getByLabel('Выданный пароль').fill('velmo-demo');
    await save.click();
    await expect(page.getByTestId('cabinet-frame')).toBeVisible();
    // The change is the server's: the new password signs in, the issued one no longer does.
    await signInThroughApi(page.request, suite.base, 'mechanic2@demo.velmo.test', 'Lift-Own-42');
    await expect(signInThroughApi(page.request, suite.base, 'mechanic2@demo.velmo.test')).rejects.toThrow(
      /401/,
    );
    // And the stored user no longer asks for it after a reload.
    await page.reload();
    await expect(page.getByTestId('cabinet-frame')).toBeVisible();
  });

  test('a suspended company shows its screen and signs out from there', async ({ page }) => {
    await stubSignInPage(page);
    await signInToCabinet(page, suite.base, 'admin@podem.velmo.test');
    await control(page, '/companies/podem/status', { status: 'suspended' });
    await page.goto(`${suite.base}/cabinet/`);
    await expect(page.getByRole('heading', { name: 'Доступ компании приостановлен' })).toBeVisible();
    await expect(
      page.getByText('Обратитесь к администратору компании или в поддержку, чтобы восстановить доступ.'),
    ).toBeVisible();
    await page.getByRole('button', { name: 'Выйти' }).click();
    await expect(page).toHaveURL(`${suite.base}/login/?next=%2Fcabinet%2F`);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('velmo-auth-v2') ?? 'null'));
    expect(stored?.sessions ?? []).toEqual([]);
    await control(page, '/companies/podem/status', { status: 'active' });
  });

  test('removing a right on the server updates the sidebar through the live socket without a reload', async ({
    page,
  }) => {
    const admin = await signInThroughApi(page.request, suite.base, 'admin@demo.velmo.test');
    const representative = await signInToCabinet(page, suite.base, 'uk@demo.velmo.test');
    const setRoles = async (roles: string[]) => {
      const response = await page.request.put(`${suite.base}/api/v1/users/${representative.user.id}/roles`, {
        headers: { Authorization: `Bearer ${admin.access_token}` },
        data: { roles },
      });
      expect(response.ok(), await response.text()).toBe(true);
    };
    const socketOpened = page.waitForEvent('websocket', (ws) => new URL(ws.url()).pathname === '/ws');
    await page.goto(`${suite.base}/cabinet/`);
    await expect(sidebar(page).getByRole('link', { name: 'Отчеты' })).toBeVisible();
    await markDocument(page);

    // The socket is connected once it delivers a frame: an unchanged set of roles is announced too.
    const socket = await socketOpened;
    await expect
      .poll(async () => {
        const delivered = socket.waitForEvent('framereceived', { timeout: 1000 }).then(
          () => true,
          () => false,
        );
        await setRoles(['uk_representative']);
        return delivered;
      })
      .toBe(true);

    await setRoles(['mechanic']);
    await expect(sidebar(page).getByRole('link', { name: 'Отчеты' })).toBeHidden();
    await expect(sidebar(page).getByRole('link', { name: 'Ключи и доступ' })).toBeVisible();
    await expectSameDocument(page);
  });
});
