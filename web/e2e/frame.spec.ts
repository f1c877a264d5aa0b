import type { APIRequestContext, Page } from '@playwright/test';
import { demoPassword, openCabinet, signInThroughApi, type SignInResult } from './harness/cabinetSession';
import { expect, test } from './harness/fixtures';
import { useSuiteServer } from './harness/suiteServer';

// The cabinet frame against its own local Service API: the tests publish legal editions, add a
// membership and fill company details, which must not reach the suite's shared server.

const admin = 'admin@demo.velmo.test';
const dispatcher = 'dispatcher@demo.velmo.test';
const mechanic = 'mechanic1@demo.velmo.test';
// Signed into both demo companies by one test.
const twoCompanies = 'mechanic2@demo.velmo.test';
const nbHyphen = '\u2011';

test.describe('cabinet frame', () => {
  const suite = useSuiteServer(['--test-control']);

  async function signInTo(request: APIRequestContext, login: string, company: string): Promise<SignInResult> {
    const response = await request.post(`${suite.base}/api/v1/auth/login`, {
      data: { login, password: demoPassword, company },
    });
    expect(response.ok(), await response.text()).toBe(true);
    return (await response.json()) as SignInResult;
  }

  const sidebar = (page: Page) => page.getByTestId('cabinet-sidebar');
  const company = (page: Page) => page.getByTestId('company-switcher');

  test('the company name in the sidebar and its rail; Ctrl+B toggles and is stored, not in a field', async ({
    page,
  }) => {
    await openCabinet(page, suite.base, dispatcher, '/cabinet/objects/');
    // Nothing stored: the narrow rail with the name's initials.
    await expect(sidebar(page)).toHaveAttribute('data-rail');
    await expect(company(page)).toHaveText('ЛС');
    await expect(company(page)).toHaveAttribute('aria-label', 'ООО «Лифт-Сервис Юг»');

    await page.keyboard.press('Control+b');
    await expect(sidebar(page)).not.toHaveAttribute('data-rail');
    await expect(company(page)).toHaveText(`ООО«Лифт${nbHyphen}Сервис Юг»`);
    expect(await page.evaluate(() => localStorage.getItem('cabinet.sidebar.reference-collapsed'))).toBe('0');

    // Typing in a field leaves the sidebar as it is.
    const search = page.getByRole('searchbox', { name: 'Поиск объектов' });
    await search.click();
    await page.keyboard.press('Control+b');
    await expect(sidebar(page)).not.toHaveAttribute('data-rail');

    await page.reload();
    await expect(company(page)).toHaveText(`ООО«Лифт${nbHyphen}Сервис Юг»`);
    await page.getByRole('heading', { level: 1 }).click();
    await page.keyboard.press('Control+b');
    await expect(sidebar(page)).toHaveAttribute('data-rail');
    expect(await page.evaluate(() => localStorage.getItem('cabinet.sidebar.reference-collapsed'))).toBe('1');
  });

  test('Ctrl+K searches sections and objects and opens the choice in its tab', async ({ page }) => {
    await openCabinet(page, suite.base, dispatcher, '/cabinet/');
    await expect(company(page)).toBeVisible();
    await page.keyboard.press('Control+k');
    const dialog = page.getByRole('dialog', { name: 'Поиск по кабинету' });
    await expect(dialog).toBeVisible();
    const field = dialog.getByRole('searchbox', { name: 'Поиск по кабинету' });
    await field.fill('морск');
    const objects = dialog.getByRole('region', { name: 'Объекты' });
    await expect(objects.getByRole('button', { name: /ЖК Морской/ })).toBeVisible();
    await expect(objects).toContainText('лифт.');
    // Tickets of that house come from the ticket store, at most six.
    const tickets = dialog.getByRole('region', { name: 'Заявки' });
    await expect(tickets.getByRole('button', { name: /^№ / }).first()).toBeVisible();
    expect(await tickets.getByRole('button').count()).toBeLessThanOrEqual(6);

    await field.fill('устр');
    await dialog.getByRole('region', { name: 'Разделы' }).getByRole('button', { name: 'Устройства' }).click();
    await expect(dialog).toBeHidden();
    await expect(page).toHaveURL(`${suite.base}/cabinet/sessions/`);
    await expect(page.getByRole('tab', { name: 'Устройства', selected: true })).toBeVisible();
  });

  test('a person in both companies switches from the account menu and signs out of one', async ({ page }) => {
    const joined = await page.request.post(`${suite.base}/api/v1/_test/memberships`, {
      data: { login: twoCompanies, company: 'podem', roles: ['mechanic'], pdnAccepted: true },
    });
    expect(joined.ok(), await joined.text()).toBe(true);
    const inDemo = await signInTo(page.request, twoCompanies, 'demo');
    const inPodem = await signInTo(page.request, twoCompanies, 'podem');
    const record = (r: SignInResult) => ({
      id: `${r.user.id}:${r.company}`,
      accessToken: r.access_token,
      refreshToken: r.refresh_token,
      user: r.user,
      company: r.company,
      scope: r.scope,
    });
    await page.goto(`${suite.base}/healthz`);
    await page.evaluate(
      (state) => {
        localStorage.setItem('velmo-auth-v2', JSON.stringify(state));
        localStorage.setItem('cabinet.sidebar.reference-collapsed', '0');
      },
      { sessions: [record(inDemo), record(inPodem)], activeId: record(inPodem).id },
    );
    await page.goto(`${suite.base}/cabinet/`);
    await expect(company(page)).toHaveText('ООО«Подъем»');

    await page.getByRole('button', { name: 'Аккаунт: Дмитрий Орлов' }).click();
    const menu = page.getByRole('menu', { name: 'Аккаунт' });
    await expect(menu.getByRole('menuitem', { name: 'Выйти из всех' })).toBeVisible();
    await menu.getByRole('menuitem', { name: 'ООО «Лифт-Сервис Юг» · Дмитрий Орлов' }).click();
    await expect(company(page)).toHaveText(`ООО«Лифт${nbHyphen}Сервис Юг»`);

    await page.getByRole('button', { name: 'Аккаунт: Дмитрий Орлов' }).click();
    await page.getByRole('menuitem', { name: 'Выйти из этого аккаунта' }).click();
    await expect(company(page)).toHaveText('ООО«Подъем»');
    await page.getByRole('button', { name: 'Аккаунт: Дмитрий Орлов' }).click();
    await expect(page.getByRole('menuitem', { name: 'Выйти', exact: true })).toBeVisible();
    await expect(page.getByRole('menuitem', { name: 'Выйти из этого аккаунта' })).toHaveCount(0);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('velmo-auth-v2') ?? '{}'));
    expect(stored.sessions.map((s: { company: string }) => s.company)).toEqual(['podem']);
  });

  test('appearance is stored and followed by a second tab', async ({ page, context }) => {
    await openCabinet(page, suite.base, dispatcher, '/cabinet/');
    const html = page.locator('html');
    // The dark default is on the page before any script of the cabinet ran.
    await expect(html).toHaveAttribute('data-theme', 'dark');
    const other = await context.newPage();
    await other.goto(`${suite.base}/cabinet/`);
    await expect(other.getByTestId('company-switcher')).toBeVisible();

    await page.getByRole('button', { name: 'Оформление' }).click();
    await page.getByRole('menuitemradio', { name: 'Светлая' }).click();
    await expect(html).toHaveAttribute('data-theme', 'light');
    await page.getByRole('button', { name: 'Оформление' }).click();
    await page.getByRole('menuitemradio', { name: 'Зеленый' }).click();
    await page.getByRole('button', { name: 'Оформление' }).click();
    await page.getByRole('menuitemradio', { name: 'Градиент' }).click();
    await expect(page.getByTestId('appearance-gradient')).toBeAttached();

    expect(
      await page.evaluate(() => [
        localStorage.getItem('theme'),
        localStorage.getItem('cabinet.appearance.accent'),
        localStorage.getItem('cabinet.appearance.background'),
      ]),
    ).toEqual(['light', 'green', 'gradient']);
    await expect(other.locator('html')).toHaveAttribute('data-theme', 'light');
    await expect(other.locator('html')).toHaveAttribute('data-accent', 'green');
    await expect(other.getByTestId('appearance-gradient')).toBeAttached();
    // A new page starts light before its scripts run.
    await other.goto(`${suite.base}/cabinet/`, { waitUntil: 'commit' });
    await expect(other.locator('html')).toHaveAttribute('data-theme', 'light');
    await other.close();
  });

  test('the header condenses past 56 px and expands only at 12 px or less', async ({ page }) => {
    await page.setViewportSize({ width: 1200, height: 360 });
    await openCabinet(page, suite.base, dispatcher, '/cabinet/objects/');
    await expect(page.getByTestId('object-row').first()).toBeVisible();
    const header = page.getByTestId('cabinet-header');
    const scrollTo = (y: number) => page.evaluate((top) => window.scrollTo(0, top), y);
    await expect(header).not.toHaveAttribute('data-condensed');
    await scrollTo(100);
    await expect(header).toHaveAttribute('data-condensed');
    await scrollTo(30);
    await page.waitForTimeout(200);
    await expect(header).toHaveAttribute('data-condensed');
    await scrollTo(12);
    await expect(header).not.toHaveAttribute('data-condensed');
    await scrollTo(40);
    await page.waitForTimeout(200);
    await expect(header).not.toHaveAttribute('data-condensed');
  });

  test('a new legal edition: "Позже", none to accept for a mechanic, "Принять" as admin, the update waits', async ({
    page,
    browser,
  }) => {
    const published = await page.request.post(`${suite.base}/api/v1/_test/legal/editions`, {
      data: { docType: 'offer', version: '2030-03-01', effectiveFrom: '2030-02-28T21:00:00.000Z' },
    });
    expect(published.status()).toBe(204);

    await openCabinet(page, suite.base, admin, '/cabinet/?previewUpdate=1');
    const notice = page.getByRole('dialog', { name: 'Новая редакция документа' });
    await expect(notice).toBeVisible();
    await expect(notice).toContainText('С 1 марта действует новая редакция документа «Договор-оферта».');
    await expect(notice.getByRole('link', { name: 'Прочитать редакцию' })).toHaveAttribute(
      'href',
      `${suite.base}/legal/offer/`,
    );
    const update = page.getByRole('dialog', { name: 'Новая версия Velmo' });
    await expect(update).toHaveCount(0);
    await notice.getByRole('button', { name: 'Позже' }).click();
    await expect(notice).toBeHidden();
    await expect(update).toBeVisible();
    await update.getByRole('button', { name: 'Позже' }).click();
    // Put off for a day: a reload does not show it again.
    await page.goto(`${suite.base}/cabinet/`);
    await expect(company(page)).toBeVisible();
    await page.waitForTimeout(500);
    await expect(notice).toHaveCount(0);

    // A mechanic reads it but cannot accept for the company.
    const mechanicContext = await browser.newContext();
    const mechanicPage = await mechanicContext.newPage();
    await openCabinet(mechanicPage, suite.base, mechanic, '/cabinet/');
    const mechanicNotice = mechanicPage.getByRole('dialog', { name: 'Новая редакция документа' });
    await expect(mechanicNotice).toBeVisible();
    await expect(mechanicNotice.getByRole('button', { name: 'Позже' })).toBeVisible();
    await expect(mechanicNotice.getByRole('button', { name: 'Принять' })).toHaveCount(0);
    await mechanicContext.close();

    await page.evaluate(() => localStorage.removeItem('velmo-legal-later:offer:2030-03-01'));
    await page.reload();
    await notice.getByRole('button', { name: 'Принять' }).click();
    await expect(notice).toBeHidden();
    const { access_token } = await signInThroughApi(page.request, suite.base, mechanic);
    const consent = await page.request.get(`${suite.base}/api/v1/company/consent`, {
      headers: { Authorization: `Bearer ${access_token}` },
    });
    const offer = (
      (await consent.json()) as { documents: { doc_type: string; pending_accepted: boolean }[] }
    ).documents.find((d) => d.doc_type === 'offer');
    expect(offer?.pending_accepted).toBe(true);
  });

  test('the set-up page of the second company counts a filled step; a dispatcher only reads', async ({
    page,
  }) => {
    const { access_token } = await signInThroughApi(page.request, suite.base, 'admin@podem.velmo.test');
    const progress = await page.request.get(`${suite.base}/api/v1/company/onboarding`, {
      headers: { Authorization: `Bearer ${access_token}` },
    });
    const steps = ((await progress.json()) as { steps: { required: boolean; done: boolean }[] }).steps;
    const required = steps.filter((s) => s.required);
    const done = required.filter((s) => s.done).length;

    await openCabinet(page, suite.base, 'admin@podem.velmo.test', '/cabinet/onboarding/');
    await expect(page).toHaveTitle('Настройка компании — Кабинет');
    const counter = page.getByTestId('onboarding-progress');
    await expect(counter).toHaveText(`Готово ${done} из ${required.length} обязательных шагов`);
    const panel = page.getByRole('region', { name: 'Реквизиты' });
    await panel.getByLabel('Организация').fill('ООО «Подъем»');
    await panel.getByLabel('ИНН').fill('2309876543');
    await panel.getByLabel('Город').fill('Сочи');
    await panel.getByLabel('Телефон').fill('+7 862 000-00-00');
    await panel.getByLabel('Почта').fill('office@podem.example');
    await panel.getByLabel('Руководитель').fill('Егоров Павел Ильич');
    await panel.getByRole('button', { name: 'Сохранить' }).click();
    await expect(counter).toHaveText(`Готово ${done + 1} из ${required.length} обязательных шагов`);
    await page.getByRole('button', { name: 'Следующий шаг' }).click();
    await expect(page).toHaveURL(/\/cabinet\/onboarding\/#objects$/);

    const other = await page.context().browser()!.newContext();
    const dispatcherPage = await other.newPage();
    await openCabinet(dispatcherPage, suite.base, dispatcher, '/cabinet/onboarding/#org_profile');
    const readOnly = dispatcherPage.getByRole('region', { name: 'Реквизиты' });
    await expect(
      readOnly.getByText('Только просмотр. Изменения доступны администратору компании.'),
    ).toBeVisible();
    await expect(readOnly.getByLabel('Организация')).toHaveValue('ООО «Лифт-Сервис Юг»');
    await expect(readOnly.getByRole('button', { name: 'Сохранить' })).toHaveCount(0);
    await other.close();
  });
});
