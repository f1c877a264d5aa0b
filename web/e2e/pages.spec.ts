import { expect, test } from './harness/fixtures';

test('the root page redirects to the cabinet, which renders', async ({ page }) => {
  await page.goto('/');
  await expect(page).toHaveURL(/\/cabinet\/$/);
  await expect(page.getByTestId('cabinet-start')).toBeVisible();
  await expect(page).toHaveTitle('Кабинет — Velmo');
});

test('an address that names no page ends on the cabinet start page', async ({ page }) => {
  await page.goto('/legal/privacy');
  await expect(page).toHaveURL(/\/cabinet\/$/);
  await expect(page.getByTestId('cabinet-start')).toBeVisible();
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
