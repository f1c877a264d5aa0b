import { signInToCabinet } from './harness/cabinetSession';
import { expect, test } from './harness/fixtures';

test.describe('update dialog preview', () => {
  test.beforeEach(async ({ page, server }) => {
    await signInToCabinet(page, server.baseUrl, 'dispatcher@demo.velmo.test');
  });

  test('/cabinet/?previewUpdate=1 shows the dialog and runs the simulated install', async ({ page }) => {
    await page.goto('/cabinet/?previewUpdate=1');
    const offer = page.getByRole('dialog', { name: 'Новая версия Velmo' });
    await expect(offer).toBeVisible();
    await expect(offer).toContainText('После установки потребуется перезапуск.');
    await expect(offer.locator('svg[data-state="update"]')).toBeVisible();

    // Every value the bar takes, as the page sees it.
    await page.evaluate(() => {
      const seen: string[] = [];
      (window as unknown as { seen: string[] }).seen = seen;
      new MutationObserver(() => {
        const bar = document.querySelector('[role="progressbar"]');
        const value = bar?.getAttribute('aria-valuenow');
        if (value && seen[seen.length - 1] !== value) seen.push(value);
      }).observe(document.body, { subtree: true, childList: true, attributes: true });
    });
    const started = Date.now();
    await offer.getByRole('button', { name: 'Обновить приложение' }).click();
    await expect(offer).toContainText('Загрузка и установка обновления…');
    await expect(page.getByRole('progressbar', { name: 'Обновление приложения' })).toBeVisible();

    const ready = page.getByRole('dialog', { name: 'Обновление готово' });
    await expect(ready).toBeVisible();
    expect(Date.now() - started).toBeGreaterThanOrEqual(1400);
    await expect(ready).toContainText('Обновление установлено. Сохраните работу и перезапустите приложение.');
    await expect(ready.locator('svg[data-state="ready"]')).toBeVisible();
    expect(await page.evaluate(() => (window as unknown as { seen: string[] }).seen)).toEqual([
      '20',
      '40',
      '60',
      '80',
    ]);

    await ready.getByRole('button', { name: 'Перезапустить' }).click();
    await expect(page.getByRole('dialog')).toHaveCount(0);
    await expect(page.getByTestId('cabinet-frame')).toBeVisible();
  });

  test('without the parameter the cabinet offers nothing in a browser', async ({ page }) => {
    await page.goto('/cabinet/');
    await expect(page.getByTestId('cabinet-frame')).toBeVisible();
    await page.waitForTimeout(300);
    await expect(page.getByRole('dialog')).toHaveCount(0);
  });

  test('"Позже" closes the preview', async ({ page }) => {
    await page.goto('/cabinet/?previewUpdate=1');
    await page.getByRole('button', { name: 'Позже' }).click();
    await expect(page.getByRole('dialog')).toHaveCount(0);
  });
});

test.describe('pages about the desktop edition', () => {
  test('/download/ offers the visitor’s platform and copies the file name', async ({ browser, server }) => {
    const context = await browser.newContext({
      baseURL: server.baseUrl,
      userAgent: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Chrome/126.0 Safari/537.36',
      permissions: ['clipboard-read', 'clipboard-write'],
    });
    const page = await context.newPage();
    await page.goto('/download/');
    await expect(page).toHaveTitle('Velmo на рабочем столе');
    await expect(page.getByRole('heading', { name: 'Velmo на рабочем столе' })).toBeVisible();
    await expect(page.getByRole('link', { name: 'Скачать .exe' })).toHaveAttribute(
      'href',
      /\/downloads\/desktop-v1\.0\.4\/Velmo_1\.0\.4_x64-setup\.exe$/,
    );
    await expect(page.getByText('v1.0.4 · x64 · Windows 10/11 · x64')).toBeVisible();

    await page.getByRole('button', { name: 'Скопировать имя файла' }).click();
    await expect(page.getByRole('button', { name: 'Скопировано' })).toBeVisible();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe('Velmo_1.0.4_x64-setup.exe');
    await expect(page.getByRole('button', { name: 'Скопировать имя файла' })).toBeVisible({ timeout: 3000 });

    await page.getByRole('combobox', { name: 'Платформа' }).click();
    await page.getByRole('option', { name: 'macOS' }).click();
    await expect(page.getByRole('link', { name: 'Скачать .dmg' })).toBeVisible();
    await expect(page.getByTestId('download-file')).toHaveText('Velmo_1.0.4_universal.dmg');
    await expect(page.getByText('v1.0.4 · universal · Apple Silicon и Intel · macOS 11.3+')).toBeVisible();
    await context.close();
  });

  test('/download-manifest.json is served as JSON', async ({ request }) => {
    const answer = await request.get('/download-manifest.json');
    expect(answer.ok()).toBe(true);
    expect(answer.headers()['content-type']).toContain('application/json');
    const manifest = await answer.json();
    expect(manifest).toMatchObject({ version: '1.0.4', tag: 'desktop-v1.0.4', min_macos: '11.3' });
  });

  test('/desktop-preview/ opens the cabinet without loading a page', async ({ page, server }) => {
    await signInToCabinet(page, server.baseUrl, 'dispatcher@demo.velmo.test');
    await page.goto('/desktop-preview/');
    await expect(page.getByRole('heading', { name: 'Работа и общение в одном окне' })).toBeVisible();
    await expect(page.getByText('Кабинет компании')).toBeVisible();
    await expect(page.getByText('Мессенджер во вкладке')).toBeVisible();
    await expect(page.getByText('Для входа подходит аккаунт Velmo.')).toBeVisible();
    await page.evaluate(() => ((window as unknown as { sameDocument: boolean }).sameDocument = true));
    await page.getByRole('link', { name: 'Открыть Velmo' }).click();
    await expect(page).toHaveURL(/\/cabinet\/$/);
    await expect(page.getByTestId('cabinet-frame')).toBeVisible();
    expect(await page.evaluate(() => (window as unknown as { sameDocument?: boolean }).sameDocument)).toBe(
      true,
    );
  });
});
