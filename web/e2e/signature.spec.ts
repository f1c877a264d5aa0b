import type { Page } from '@playwright/test';
import { openCabinet } from './harness/cabinetSession';
import { expect, test } from './harness/fixtures';

// "Моя подпись" on the profile against the suite's local Service API: drawn with the mouse, saved,
// kept after a reload, deleted; a single tap is a dot.

const mechanic = 'mechanic2@demo.velmo.test';

const row = (page: Page) => page.getByRole('button', { name: /Для документов/ });
const dialog = (page: Page) => page.getByRole('dialog', { name: 'Моя подпись' });
const surface = (page: Page) => page.getByTestId('signature-surface');

async function draw(page: Page, points: Array<[number, number]>) {
  const box = (await surface(page).boundingBox())!;
  const at = ([x, y]: [number, number]) =>
    [box.x + (x / 600) * box.width, box.y + (y / 260) * box.height] as const;
  await page.mouse.move(...at(points[0]));
  await page.mouse.down();
  for (const p of points.slice(1)) await page.mouse.move(...at(p), { steps: 4 });
  await page.mouse.up();
}

test.describe('my signature', () => {
  test('drawn, saved, kept after a reload and deleted', async ({ page, server }) => {
    await openCabinet(page, server.baseUrl, mechanic, '/cabinet/profile/');
    await expect(row(page)).toContainText('Добавить');
    await row(page).click();
    await expect(dialog(page)).toContainText(
      'Для журналов и отчетов. Подписи в оформленных документах сохраняются.',
    );
    const save = dialog(page).getByRole('button', { name: 'Сохранить подпись' });
    await expect(save).toBeDisabled();

    await draw(page, [
      [80, 180],
      [140, 60],
      [200, 190],
      [260, 80],
      [330, 170],
      [420, 120],
    ]);
    await draw(page, [
      [100, 220],
      [480, 215],
    ]);
    await expect(surface(page).locator('path')).toHaveCount(2);
    await expect(dialog(page)).toContainText('Штрих добавлен. Всего: 2.');
    await page.keyboard.press('Control+z');
    await expect(surface(page).locator('path')).toHaveCount(1);
    await page.keyboard.press('Control+Shift+z');
    await expect(surface(page).locator('path')).toHaveCount(2);

    await save.click();
    await expect(page.getByText('Подпись сохранена', { exact: true })).toBeVisible();
    await expect(dialog(page).getByRole('img', { name: 'Сохраненная подпись' })).toBeVisible();
    await page.keyboard.press('Escape');

    await page.reload();
    await expect(row(page)).toContainText('Сохранена');
    await expect(row(page).getByRole('img', { name: 'Сохраненная подпись' })).toBeVisible();
    // What was kept is a PNG of the drawing's box at three times its scale.
    const size = await row(page)
      .getByRole('img')
      .evaluate((img: HTMLImageElement) => [img.naturalWidth, img.naturalHeight]);
    expect(size[0]).toBeGreaterThan(3 * 400);
    expect(size[1]).toBeGreaterThan(3 * 160);

    await row(page).click();
    await dialog(page).getByRole('button', { name: 'Удалить подпись' }).click();
    const confirm = page.getByRole('alertdialog', { name: 'Удалить подпись?' });
    await confirm.getByRole('button', { name: 'Удалить' }).click();
    await expect(page.getByText('Подпись удалена', { exact: true })).toBeVisible();
    await page.keyboard.press('Escape');
    await page.reload();
    await expect(row(page)).toContainText('Добавить');
  });

  test('a single tap is a dot that downloads as an image', async ({ page, server }) => {
    await openCabinet(page, server.baseUrl, 'mechanic1@demo.velmo.test', '/cabinet/profile/');
    await row(page).click();
    // Nothing drawn yet: no file.
    await dialog(page).getByRole('button', { name: 'Скачать файл' }).click();
    await expect(dialog(page)).toContainText('Подпись не нарисована');

    await draw(page, [[300, 130]]);
    await expect(surface(page).locator('path')).toHaveCount(1);
    await expect(dialog(page).getByRole('button', { name: 'Сохранить подпись' })).toBeEnabled();
    const download = page.waitForEvent('download');
    await dialog(page).getByRole('button', { name: 'Скачать файл' }).click();
    expect((await download).suggestedFilename()).toBe('signature.png');
    await expect(dialog(page)).not.toContainText('Подпись не нарисована');
  });
});
