import type { Locator, Page } from '@playwright/test';
import { expect, test } from './harness/fixtures';

const token = (target: Locator, name: string) =>
  target.evaluate((el, n) => getComputedStyle(el).getPropertyValue(n).trim(), name);

const rootToken = (page: Page, name: string) => token(page.locator('html'), name);

test.describe('design system page', () => {
  test.use({ viewport: { width: 1360, height: 900 }, colorScheme: 'light' });

  test('every component renders in both themes with the shipped Cyrillic font', async ({
    page,
  }, testInfo) => {
    await page.goto('/design/');
    await expect(page).toHaveTitle('Дизайн-система — Velmo');

    const light = page.getByTestId('design-light');
    const dark = page.getByTestId('design-dark');
    for (const panel of [light, dark]) {
      await expect(panel.getByRole('button', { name: 'Сохранить' })).toBeVisible();
      await expect(panel.getByRole('button', { name: 'Показать пароль' })).toBeVisible();
      await expect(panel.getByLabel('Пароль', { exact: true })).toHaveAttribute('type', 'password');
      await expect(panel.getByRole('group', { name: 'Код подтверждения' })).toHaveCount(2);
      await expect(panel.getByRole('checkbox', { name: 'Запомнить устройство' })).toBeChecked();
      await expect(panel.getByRole('switch', { name: 'Уведомления о заявках' })).toBeChecked();
      await expect(panel.getByRole('combobox', { name: 'Тип объекта' })).toHaveText(/Жилой дом/);
      await expect(panel.getByRole('tab', { name: /Открытые/ })).toHaveAttribute('aria-selected', 'true');
      await expect(panel.getByRole('button', { name: 'Повторить' }).first()).toBeVisible();
      const qr = panel.getByRole('img', { name: 'Пример QR-кода' });
      await expect(qr).toBeVisible();
      expect((await qr.locator('path').getAttribute('d'))?.length ?? 0).toBeGreaterThan(200);
    }

    // The islands carry their own tokens: the dark one really is dark.
    expect(await token(light, '--color-bg')).toBe('#f6f7f9');
    expect(await token(dark, '--color-bg')).toBe('#0f1115');
    await expect(dark.getByRole('heading', { name: 'Темная тема' })).toHaveCSS('color', 'rgb(232, 234, 239)');

    // The interface face comes from the bundle, and its Cyrillic subset is what draws the Russian text.
    const faces = await page.evaluate(async () => {
      await document.fonts.ready;
      return [...document.fonts]
        .filter((face) => face.family.replace(/["']/g, '') === 'Inter Variable')
        .map((face) => ({ range: face.unicodeRange.toUpperCase(), status: face.status }));
    });
    const cyrillic = faces.find((face) => /U\+0?400-0?45F/.test(face.range));
    expect(cyrillic?.status).toBe('loaded');
    expect(await page.evaluate(() => document.fonts.check('16px "Inter Variable"', 'Съешь ещё щей'))).toBe(
      true,
    );
    await expect(page.locator('body')).toHaveCSS('font-family', /^"Inter Variable"/);

    const shot = testInfo.outputPath('design-light.png');
    await page.screenshot({ path: shot, fullPage: true, animations: 'disabled' });
    await testInfo.attach('design page', { path: shot, contentType: 'image/png' });
  });

  test('the page theme switches the tokens, and follows the system when not chosen', async ({
    page,
  }, testInfo) => {
    await page.goto('/design/');
    const html = page.locator('html');
    expect(await rootToken(page, '--color-bg')).toBe('#f6f7f9');
    await expect(page.locator('body')).toHaveCSS('background-color', 'rgb(246, 247, 249)');

    await page.getByRole('tab', { name: 'Темная' }).click();
    await expect(html).toHaveAttribute('data-theme', 'dark');
    expect(await rootToken(page, '--color-bg')).toBe('#0f1115');
    await expect(page.locator('body')).toHaveCSS('background-color', 'rgb(15, 17, 21)');
    // The light island stays light inside a dark page.
    expect(await token(page.getByTestId('design-light'), '--color-bg')).toBe('#f6f7f9');

    // Overlays render in the page theme: a dialog in dark.
    await page.getByRole('button', { name: 'Открыть диалог' }).click();
    const dialog = page.getByRole('dialog', { name: 'Новый объект' });
    await expect(dialog).toBeVisible();
    await expect(dialog).toHaveCSS('background-color', 'rgb(31, 35, 42)');
    const shot = testInfo.outputPath('design-dark-dialog.png');
    await page.screenshot({ path: shot, animations: 'disabled' });
    await testInfo.attach('dark page with a dialog', { path: shot, contentType: 'image/png' });
    await page.keyboard.press('Escape');
    await expect(dialog).toBeHidden();
    await expect(page.getByRole('button', { name: 'Открыть диалог' })).toBeFocused();

    await page.getByRole('tab', { name: 'Как в системе' }).click();
    await expect(html).not.toHaveAttribute('data-theme', /.*/);
    expect(await rootToken(page, '--color-bg')).toBe('#f6f7f9');
    await page.emulateMedia({ colorScheme: 'dark' });
    expect(await rootToken(page, '--color-bg')).toBe('#0f1115');

    // Menus and select lists open in portals and take the keyboard.
    await page.getByRole('button', { name: 'Меню' }).click();
    await expect(page.getByRole('menuitem', { name: 'Профиль' })).toBeVisible();
    await page.keyboard.press('Escape');
    await expect(page.getByRole('menu')).toBeHidden();
    const kind = page.getByTestId('design-light').getByRole('combobox', { name: 'Тип объекта' });
    await kind.click();
    await page.getByRole('option', { name: 'Бизнес-центр' }).click();
    await expect(kind).toHaveText(/Бизнес-центр/);

    // A notice with an action, as the undo notices use it.
    await page.getByRole('button', { name: 'Уведомление с действием' }).click();
    const notices = page.getByRole('region', { name: /^Уведомления/ });
    const notice = notices.getByRole('listitem').filter({ hasText: 'Запись перемещена в корзину.' });
    await expect(notice).toBeVisible();
    await notice.getByRole('button', { name: 'Отменить' }).click();
    await expect(notices.getByRole('listitem').filter({ hasText: 'Удаление отменено.' })).toBeVisible();
    await expect(notice).toBeHidden();
  });

  test('motion drops to near zero for people who ask for less of it', async ({ page }) => {
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await page.goto('/design/');
    const button = page.getByTestId('design-light').getByRole('button', { name: 'Сохранить' });
    const duration = () => button.evaluate((el) => getComputedStyle(el).transitionDuration.split(',')[0]);
    expect(await duration()).toBe('0.001s');
    await page.emulateMedia({ reducedMotion: 'no-preference' });
    expect(await duration()).toBe('0.12s');
  });
});
