import { execFileSync } from 'node:child_process';
import type { APIRequestContext, Page } from '@playwright/test';
import { openCabinet } from './harness/cabinetSession';
import { expect, test } from './harness/fixtures';
import { useSuiteServer } from './harness/suiteServer';

// Periodic inspections against their own local Service API, clock (and the browser's) on 10 March
// 2026: the demo seed leaves February's inspections open (overdue) and plans March's.
// The tests build on each other: completions first, then voiding, remedy and the export.

const now = '2026-03-10T09:00:00Z';
const admin = 'admin@demo.velmo.test';

interface Inspection {
  id: string;
  liftId: string;
  status: string;
  plannedDate: string;
  period: string;
  hasDefects: boolean;
  remedyNote: string | null;
  voidReason: string | null;
  exportedAt: string | null;
  result: string | null;
  photos: string[];
}

// A 1×1 PNG.
const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
  'base64',
);

test.describe.configure({ mode: 'serial' });

test.describe('periodic inspections', () => {
  const suite = useSuiteServer(['--test-control', '--clock', now]);

  async function records(request: APIRequestContext, query: string): Promise<Inspection[]> {
    return (
      await suite.get<{ records: Inspection[] }>(request, admin, `/inspections?includeVoided=1&${query}`)
    ).records;
  }

  const open = (page: Page, path: string) => openCabinet(page, suite.base, admin, path, now);

  const cards = (page: Page) => page.getByRole('list', { name: 'Осмотры' }).locator('li[data-row]');

  test('overdue rows come first, this month’s under "Запланированные"', async ({ page }) => {
    await open(page, '/cabinet/work/inspections/');
    await expect(page.getByRole('tab', { name: /Просроченные/ })).toHaveAttribute('aria-selected', 'true');
    await expect(cards(page).first()).toContainText('Просрочено');
    await expect(cards(page).filter({ hasText: 'Запланировано' })).toHaveCount(0);
    await page.getByRole('tab', { name: /Запланированные/ }).click();
    await expect(cards(page).first()).toContainText('Запланировано');
    await expect(cards(page).filter({ hasText: 'Просрочено' })).toHaveCount(0);
  });

  test('one row and then a batch of two are completed; defects need a description', async ({
    page,
    request,
  }) => {
    const before = (await records(request, 'from=2026-01-01&to=2026-12-31')).filter(
      (r) => r.status === 'done',
    );
    await open(page, '/cabinet/work/inspections/');
    await expect(cards(page).first()).toContainText('Просрочено');
    const overdue = await cards(page).count();
    expect(overdue).toBeGreaterThanOrEqual(3);

    await cards(page).first().getByRole('button', { name: 'Выполнено' }).click();
    const one = page.getByRole('dialog', { name: 'Осмотр проведен' });
    await one.getByRole('checkbox', { name: 'Выявлены неисправности' }).click();
    await one.getByRole('button', { name: 'Завершить' }).click();
    await expect(one).toContainText('Опишите выявленные неисправности.');
    await one.getByLabel('Результаты осмотра').fill('Скрип дверей кабины');
    await one.getByRole('button', { name: 'Завершить' }).click();
    await expect(one).toBeHidden();
    await expect(cards(page)).toHaveCount(overdue - 1);

    await cards(page).first().getByRole('button', { name: 'Действия' }).click();
    await page.getByRole('menuitem', { name: 'Выбрать' }).click();
    await cards(page).nth(1).getByRole('checkbox', { name: 'Выбрать' }).click();
    await expect(page.getByText('Выбрано: 2')).toBeVisible();
    await page
      .getByRole('toolbar', { name: 'Выбранные записи' })
      .getByRole('button', { name: 'Выполнено' })
      .click();
    const batch = page.getByRole('dialog', { name: 'Осмотр: 2 лифта' });
    await expect(batch).toContainText('Один результат и фотографии будут записаны выбранным лифтам.');
    await batch.getByRole('button', { name: 'Завершить' }).click();
    await expect(batch).toBeHidden();
    await expect(cards(page)).toHaveCount(overdue - 3);

    const after = (await records(request, 'from=2026-01-01&to=2026-12-31')).filter(
      (r) => r.status === 'done',
    );
    expect(after.length - before.length).toBe(3);
    expect(after.filter((r) => r.result === 'Скрип дверей кабины' && r.hasDefects)).toHaveLength(1);
  });

  test('"Завершить" waits for the photos, and the row keeps their file keys', async ({ page, request }) => {
    await open(page, '/cabinet/work/inspections/');
    await expect(cards(page).first()).toContainText('Просрочено');
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    await page.route('**/api/v1/upload', async (route) => {
      await held;
      await route.fallback();
    });
    const key = (await cards(page).first().getAttribute('data-row')) ?? '';
    await cards(page).first().getByRole('button', { name: 'Выполнено' }).click();
    const dialog = page.getByRole('dialog', { name: 'Осмотр проведен' });
    await dialog
      .getByLabel('Добавить фото')
      .setInputFiles({ name: 'door.png', mimeType: 'image/png', buffer: png });
    await expect(dialog.getByText('Загрузка фото…')).toBeVisible();
    await expect(dialog.getByRole('button', { name: 'Завершить' })).toBeDisabled();
    release();
    await expect(dialog.getByText('Фото: 1')).toBeVisible();
    await dialog.getByRole('button', { name: 'Завершить' }).click();
    await expect(dialog).toBeHidden();

    const all = await records(request, 'from=2026-01-01&to=2026-12-31');
    const closed = all.find((r) =>
      key.startsWith('plan_') ? `plan_${r.liftId}_${r.period}` === key && r.status === 'done' : r.id === key,
    );
    expect(closed?.status).toBe('done');
    expect(closed?.photos).toHaveLength(1);
    expect(closed?.photos[0]).not.toContain('/');
  });

  test('an unscheduled inspection resent after a lost answer writes one row', async ({ page, request }) => {
    const before = await records(request, 'from=2026-03-10&to=2026-03-10');
    await open(page, '/cabinet/work/inspections/');
    // The first answer is lost after the server has written the row.
    let lost = false;
    await page.route('**/api/v1/inspections', async (route) => {
      if (route.request().method() !== 'POST' || lost) return route.fallback();
      lost = true;
      await route.fetch();
      await route.abort('connectionreset');
    });
    await page.getByRole('button', { name: 'Внеплановый осмотр' }).click();
    const dialog = page.getByRole('dialog', { name: 'Внеплановый осмотр' });
    await dialog.getByRole('combobox', { name: 'Лифт' }).click();
    await page.getByRole('option').first().click();
    await dialog.getByLabel('Результаты осмотра').fill('Внеплановая проверка после жалобы');
    await dialog.getByRole('button', { name: 'Записать осмотр' }).click();
    await expect(dialog.getByRole('alert')).toBeVisible();
    expect(lost).toBe(true);
    await dialog.getByRole('button', { name: 'Записать осмотр' }).click();
    await expect(dialog).toBeHidden();

    const after = await records(request, 'from=2026-03-10&to=2026-03-10');
    const written = after.filter((r) => r.result === 'Внеплановая проверка после жалобы');
    expect(written).toHaveLength(1);
    expect(after.length - before.length).toBe(1);
  });

  test('voiding keeps the row, struck through, with its reason', async ({ page }) => {
    await open(page, '/cabinet/work/inspections/?mode=done');
    const key = await cards(page)
      .filter({ hasText: 'Внеплановая проверка после жалобы' })
      .getAttribute('data-row');
    const row = page.locator(`li[data-row="${key}"]`);
    await row.getByRole('button', { name: 'Аннулировать' }).click();
    const dialog = page.getByRole('dialog', { name: 'Аннулировать осмотр' });
    await expect(dialog).toContainText('Строка останется в журнале зачеркнутой, причина напечатается рядом.');
    await dialog.getByRole('combobox', { name: 'Причина' }).click();
    await page.getByRole('option', { name: 'Дубль записи' }).click();
    await dialog.getByRole('button', { name: 'Аннулировать' }).click();
    await expect(dialog).toBeHidden();
    await expect(row).toContainText('Аннулирован');
    await expect(row).toContainText('Дубль записи');
    await expect(row.getByRole('button', { name: 'Аннулировать' })).toHaveCount(0);
    const title = row.locator('[data-voided]').first();
    await expect(title).toHaveCSS('text-decoration-line', 'line-through');
  });

  test('a remedy note goes once on a row with defects', async ({ page, request }) => {
    await open(page, '/cabinet/work/inspections/?mode=done');
    const row = cards(page).filter({ hasText: 'Скрип дверей кабины' });
    await row.getByRole('button', { name: 'Отметить устранение' }).click();
    const dialog = page.getByRole('dialog', { name: 'Отметка об устранении' });
    await dialog.getByLabel('Что сделано').fill('Отрегулированы створки');
    await dialog.getByRole('button', { name: 'Сохранить' }).click();
    await expect(dialog).toBeHidden();
    await expect(row.getByRole('button', { name: 'Отметить устранение' })).toHaveCount(0);
    const noted = (await records(request, 'from=2026-01-01&to=2026-12-31')).filter(
      (r) => r.remedyNote === 'Отрегулированы створки',
    );
    expect(noted).toHaveLength(1);
  });

  test('a missing id shows that the record is not found', async ({ page }) => {
    await open(
      page,
      '/cabinet/work/inspections/view/?id=00000000-0000-4000-8000-000000000000&returnTo=https://example.com/',
    );
    await expect(page.getByText('Запись осмотра не найдена')).toBeVisible();
    await expect(page.getByText('Запись недоступна по этой ссылке.')).toBeVisible();
    await page.getByRole('button', { name: 'К журналу' }).click();
    await expect(page).toHaveURL(/\/cabinet\/work\/inspections\/$/);
  });

  test('the export downloads the journal PDF and marks the rows printed', async ({ page, request }, info) => {
    await open(page, '/cabinet/journals/inspections/?filterPeriod=2026-2');
    await page.getByRole('button', { name: 'Экспорт' }).click();
    const dialog = page.getByRole('dialog', { name: 'Экспорт' });
    const download = page.waitForEvent('download');
    await dialog.getByRole('button', { name: 'Экспортировать' }).click();
    const file = await download;
    expect(file.suggestedFilename()).toBe('Журнал периодического осмотра лифта.pdf');
    const path = info.outputPath('inspections.pdf');
    await file.saveAs(path);
    const text = execFileSync('pdftotext', ['-layout', path, '-'], { encoding: 'utf8' });
    // Long cells wrap in the layout: look for texts that fit one line.
    expect(text).toContain('Отрегулированы створки');
    expect(text).toContain('Внеплановая проверка после жалобы');
    expect(text).toContain('Причина: Дубль записи');

    const printed = (await records(request, 'from=2026-02-01&to=2026-03-31')).find(
      (r) => r.result === 'Скрип дверей кабины',
    );
    expect(printed?.exportedAt).toBeTruthy();
    await page.goto(`${suite.base}/cabinet/work/inspections/view/?id=${printed?.id}`);
    await expect(page.getByText('Вошла в документ')).toBeVisible();
    await expect(page.getByText('Еще не печаталась')).toHaveCount(0);
  });
});
