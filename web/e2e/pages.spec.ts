import { signInToCabinet } from './harness/cabinetSession';
import { expect, test } from './harness/fixtures';

test.describe('with a signed-in account', () => {
  test.beforeEach(async ({ page, server }) => {
    await signInToCabinet(page, server.baseUrl, 'dispatcher@demo.velmo.test');
  });

  test('the root page redirects to the cabinet, which renders', async ({ page }) => {
    await page.goto('/');
    await expect(page).toHaveURL(/\/cabinet\/$/);
    await expect(page.getByTestId('cabinet-frame')).toBeVisible();
    await expect(page).toHaveTitle('Главная. Кабинет');
  });

  test('an address that names no page ends in the cabinet', async ({ page }) => {
    await page.goto('/legal/privacy');
    await expect(page).toHaveURL(/\/cabinet\/$/);
    await expect(page.getByTestId('cabinet-frame')).toBeVisible();
  });

  test('every cabinet address opens its section in a tab', async ({ page }) => {
    await page.goto('/cabinet/maintenance/plan/');
    await expect(page.getByRole('tab', { name: 'Осмотры и ТО' })).toHaveAttribute('aria-selected', 'true');
    await expect(page.getByRole('heading', { level: 1 })).toHaveText('Журналы');
    await expect(page.getByRole('tabpanel', { name: 'Осмотры и ТО' })).toContainText('План ТО');
    // The home tab's page starts only when the tab is first shown; the plan's page is built, so no
    // placeholder is on screen.
    await expect(page.getByTestId('section-placeholder')).toHaveCount(0);
  });

  test('an address that an area declares has its page folder and opens in its tab', async ({ page }) => {
    const response = await page.goto('/cabinet/maintenance/history/');
    expect(response?.status()).toBe(200);
    await expect(page.getByRole('tab', { name: 'Журналы' })).toHaveAttribute('aria-selected', 'true');
    await expect(page.getByRole('tabpanel', { name: 'Журналы' })).toContainText('История ТО');
  });
});

test.describe('status pages', () => {
  for (const [path, code, title] of [
    ['/403/', '403', 'Доступ ограничен'],
    ['/server-error/', '500', 'Ошибка загрузки'],
    ['/404/', '404', 'Страница не найдена'],
    ['/404', '404', 'Страница не найдена'],
  ]) {
    test(`${path} shows ${code}`, async ({ page }) => {
      await page.goto(path);
      await expect(page.getByRole('heading', { name: title })).toBeVisible();
      await expect(page.getByText(code, { exact: true })).toBeVisible();
    });
  }
});
