import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import type { APIRequestContext, Locator, Page } from '@playwright/test';
import { signInThroughApi, signInToCabinet } from './harness/cabinetSession';
import { expect, test } from './harness/fixtures';
import { serverBinary, startLocalServer, type RunningServer } from './harness/localServer';

// The maintenance journal and its work list against their own local Service API, its clock (and the
// browser's) on Tuesday 10 March 2026. The demo seed holds a year of done works, last month's
// carried-over visit (overdue), planned rows this month and a repair deleted as written on the wrong
// lift. The tests change the data in order.

test.describe.configure({ mode: 'serial', timeout: 60_000 });

const now = '2026-03-10T09:00:00Z';
const admin = 'admin@demo.velmo.test';
const mechanic1 = 'mechanic1@demo.velmo.test';
const deletedReason = 'Запись внесена не по тому лифту';

interface Row {
  id: string;
  liftId: string;
  workType: string;
  date: string;
  period: string;
  status: string;
  performerId: number | string | null;
  deletedAt: string | null;
  description: string | null;
  report: string | null;
}

test.describe('maintenance journal', () => {
  test.skip(!existsSync(serverBinary), 'needs the local Service API (build/bin/velmo-server)');

  let server: RunningServer;
  let base: string;

  test.beforeAll(async () => {
    server = await startLocalServer(['--test-control', '--clock', now]);
    base = server.baseUrl;
  });

  test.afterAll(async () => {
    await server?.stop();
  });

  async function call<T>(
    request: APIRequestContext,
    method: 'GET' | 'POST' | 'PATCH',
    path: string,
    data?: unknown,
    login = admin,
  ): Promise<T> {
    const { access_token } = await signInThroughApi(request, base, login);
    const response = await request.fetch(`${base}/api/v1${path}`, {
      method,
      data,
      headers: { Authorization: `Bearer ${access_token}` },
    });
    expect(response.ok(), await response.text()).toBe(true);
    return (await response.json()) as T;
  }

  async function open(page: Page, path: string, login = admin) {
    await page.clock.setFixedTime(new Date(now));
    await signInToCabinet(page, base, login);
    await page.goto(`${base}${path}`);
  }

  const rows = (page: Page) => page.getByRole('list', { name: 'Записи ТО' }).locator('li[data-row]');

  /** Opens a list and waits for its rows: a dozen calls on a shared machine. */
  async function openList(page: Page, path: string, login = admin) {
    await open(page, path, login);
    await expect(rows(page).first()).toBeVisible({ timeout: 20_000 });
  }
  const bar = (page: Page) => page.getByRole('toolbar', { name: 'Выбранные записи' });

  async function select(page: Page, first: Locator, ...more: Locator[]) {
    await first.getByRole('button', { name: 'Действия' }).click();
    await page.getByRole('menuitem', { name: 'Выбрать' }).click();
    for (const row of more) await row.getByRole('checkbox', { name: 'Выбрать' }).click();
  }

  test('the journal lists done rows under month headings', async ({ page }) => {
    await openList(page, '/cabinet/maintenance/journal/');
    await expect(page.getByRole('heading', { name: /^Журнал ТО \d+$/ })).toBeVisible();
    const february = page.getByRole('region', { name: 'Февраль 2026' });
    await expect(february.getByRole('heading', { name: 'Февраль 2026' })).toBeVisible();
    await expect(page.getByRole('region', { name: 'Январь 2026' })).toBeVisible();
    await expect(february.locator('li[data-row]').filter({ hasText: 'Выполнено' }).first()).toBeVisible();
    // Done rows only: nothing due shows in the journal, it points to the work list instead.
    await expect(rows(page).filter({ hasText: 'Просрочено' })).toHaveCount(0);
    await expect(page.getByText('Есть работы без записи.')).toBeVisible();
    await expect(page.getByRole('link', { name: 'Проверить работы ТО' })).toHaveAttribute(
      'href',
      '/cabinet/work/maintenance/',
    );
    // Headings run newest first.
    const headings = (await page.locator('h2').allTextContents()).filter((h) => /^\S+ \d{4}$/.test(h));
    expect(headings.slice(0, 3)).toEqual(['Март 2026', 'Февраль 2026', 'Январь 2026']);
  });

  test('a deleted completed row stays struck through with "Удалена"', async ({ page }) => {
    await openList(page, '/cabinet/maintenance/journal/?filterPeriod=2026-1');
    const row = rows(page).filter({ hasText: deletedReason });
    await expect(row).toHaveCount(1);
    await expect(row.getByText('Удалена')).toBeVisible();
    const title = row.locator('[data-voided]');
    await expect(title).toHaveCSS('text-decoration-line', 'line-through');

    // The journal's old record address forwards to the record view, coming back to the journal.
    const id = (await row.getAttribute('data-row'))!;
    await page.goto(`${base}/cabinet/maintenance/view/?id=${id}`);
    await expect(page).toHaveURL(
      /\/cabinet\/work\/maintenance\/view\/\?id=.*returnTo=%2Fcabinet%2Fmaintenance%2Fjournal%2F/,
    );
    await expect(page.getByRole('article', { name: 'Запись ТО' })).toBeVisible();
  });

  test('two overdue rows are completed with one report', async ({ page, request }) => {
    await openList(page, '/cabinet/work/maintenance/');
    await expect(page.getByRole('heading', { name: /^Работы ТО по лифтам \d+$/ })).toBeVisible();
    await expect(page.getByRole('tab', { name: /Просроченные/ })).toHaveAttribute('aria-selected', 'true');
    await expect(rows(page).first()).toContainText('Просрочено на');
    const overdue = await rows(page).count();
    expect(overdue).toBeGreaterThanOrEqual(2);
    const keys = [
      await rows(page).nth(0).getAttribute('data-row'),
      await rows(page).nth(1).getAttribute('data-row'),
    ];

    await select(page, rows(page).nth(0), rows(page).nth(1));
    await expect(bar(page).getByText('Выбрано: 2')).toBeVisible();
    // Plan works without a record cannot be deleted, only completed.
    if (keys.some((k) => k?.startsWith('plan_')))
      await expect(bar(page).getByRole('button', { name: 'Удалить' })).toBeDisabled();
    await bar(page).getByRole('button', { name: 'Выполнено' }).click();
    const dialog = page.getByRole('dialog', { name: 'Завершить ТО' });
    await expect(dialog).toContainText('Записей: 2');
    await dialog.getByLabel('Отчет по ТО').fill('Смазаны направляющие, проверены ловители');
    await dialog.getByRole('button', { name: 'Завершить' }).click();
    await expect(page.getByText('Завершено записей: 2', { exact: true })).toBeVisible();
    await expect(rows(page)).toHaveCount(overdue - 2);

    const year = await Promise.all(
      ['2026-01', '2026-02'].map((m) => call<Row[]>(request, 'GET', `/maintenance?month=${m}&byPeriod=1`)),
    );
    const done = year
      .flat()
      .filter((r) => r.report === 'Смазаны направляющие, проверены ловители' && r.status === 'completed');
    expect(done).toHaveLength(2);
  });

  test('a deletion undone within 5 s sends nothing', async ({ page }) => {
    await openList(page, '/cabinet/maintenance/journal/?filterPeriod=2026-1');
    const deletes: string[] = [];
    page.on('request', (r) => r.method() === 'DELETE' && deletes.push(r.url()));
    const row = rows(page).filter({ hasText: 'Выполнено' }).first();
    const key = await row.getAttribute('data-row');
    await select(page, row);
    await bar(page).getByRole('button', { name: 'Удалить' }).click();
    const confirm = page.getByRole('alertdialog', { name: 'Удалить запись?' });
    await expect(confirm).toContainText('Вернуть ее из приложения нельзя.');
    await confirm.getByRole('button', { name: 'Удалить' }).click();
    await expect(page.locator(`li[data-row="${key}"]`)).toHaveCount(0);
    await expect(page.getByText('Удалено: 1', { exact: true })).toBeVisible();
    await page.getByRole('button', { name: 'Отменить' }).click();
    await expect(page.locator(`li[data-row="${key}"]`)).toHaveCount(1);
    await page.waitForTimeout(5_500);
    expect(deletes).toEqual([]);
  });

  test('a deletion left to run strikes the row through, also after a reload', async ({ page, request }) => {
    await openList(page, '/cabinet/maintenance/journal/?filterPeriod=2026-1');
    const row = rows(page).filter({ hasText: 'Выполнено' }).first();
    const key = (await row.getAttribute('data-row'))!;
    await select(page, row);
    await bar(page).getByRole('button', { name: 'Удалить' }).click();
    const sent = page.waitForResponse(
      (r) => r.request().method() === 'DELETE' && r.url().endsWith('/maintenance'),
    );
    await page
      .getByRole('alertdialog', { name: 'Удалить запись?' })
      .getByRole('button', { name: 'Удалить' })
      .click();
    await expect(page.getByText('Удалено: 1', { exact: true })).toBeVisible();
    const answer = await sent;
    expect(answer.request().postDataJSON()).toEqual({ ids: [key] });
    expect(await answer.json()).toEqual({ refusedIds: [] });

    await page.reload();
    const struck = page.locator(`li[data-row="${key}"]`);
    await expect(struck.getByText('Удалена')).toBeVisible();
    await expect(struck.locator('[data-voided]')).toHaveCSS('text-decoration-line', 'line-through');
    const stored = await call<Row>(request, 'GET', `/maintenance/${key}`);
    expect(stored.deletedAt).toBeTruthy();
  });

  test('mechanic1 deletes his own record and keeps the one of mechanic2', async ({ page, request }) => {
    const me = await signInThroughApi(request, base, mechanic1);
    const other = await signInThroughApi(request, base, 'mechanic2@demo.velmo.test');
    const planned = await call<Row[]>(request, 'GET', '/maintenance?planned=true', undefined, mechanic1);
    expect(planned.length, 'a planned row of mechanic1 in the demo data').toBeGreaterThan(0);
    const made = await Promise.all(
      ['Проверить освещение шахты', 'Заменить лампы в кабине'].map((description) =>
        call<Row>(request, 'POST', '/maintenance', {
          liftId: planned[0].liftId,
          workType: 'ТР',
          date: '2026-03-24',
          performerId: me.user.id,
          description,
        }),
      ),
    );

    await openList(page, '/cabinet/work/maintenance/?mode=planned', mechanic1);
    const first = page.locator(`li[data-row="${made[0].id}"]`);
    const second = page.locator(`li[data-row="${made[1].id}"]`);
    await expect(first).toBeVisible();
    await select(page, first, second);
    await bar(page).getByRole('button', { name: 'Удалить' }).click();
    const confirm = page.getByRole('alertdialog', { name: 'Удалить 2 записи?' });
    await expect(confirm).toContainText('Вернуть их из приложения нельзя.');
    const sent = page.waitForResponse(
      (r) => r.request().method() === 'DELETE' && r.url().endsWith('/maintenance'),
    );
    await confirm.getByRole('button', { name: 'Удалить' }).click();
    await expect(page.getByText('Удалено: 2', { exact: true })).toBeVisible();
    // Meanwhile the dispatcher hands the second one to mechanic2.
    await call(request, 'PATCH', `/maintenance/${made[1].id}`, { performerId: other.user.id });
    await sent;
    await expect(
      page.getByText('1 запись осталась в журнале — ее внес другой сотрудник', { exact: true }),
    ).toBeVisible();

    const after = await call<Row[]>(request, 'GET', '/maintenance?planned=true');
    expect(after.map((r) => r.id)).not.toContain(made[0].id);
    expect(after.find((r) => r.id === made[1].id)?.deletedAt ?? null).toBeNull();
  });

  test('"Новая запись" asks for a lift, then writes the work', async ({ page, request }) => {
    await openList(page, '/cabinet/work/maintenance/');
    await page.getByRole('button', { name: 'Добавить запись' }).click();
    const dialog = page.getByRole('dialog', { name: 'Новая запись' });
    await dialog.getByRole('radio', { name: 'ПТО' }).click();
    await dialog.getByRole('button', { name: 'Создать' }).click();
    await expect(dialog.getByText('Выберите лифт.')).toBeVisible();

    await dialog.getByRole('combobox', { name: 'Лифт *' }).click();
    await page.getByRole('option').first().click();
    await dialog.getByLabel('Описание').fill('Подготовка к освидетельствованию');
    await dialog.getByRole('button', { name: 'Создать' }).click();
    await expect(dialog).toBeHidden();
    const written = (await call<Row[]>(request, 'GET', '/maintenance?month=2026-03')).filter(
      (r) => r.description === 'Подготовка к освидетельствованию',
    );
    expect(written).toHaveLength(1);
    expect(written[0]).toMatchObject({ workType: 'ПТО', date: '2026-03-10', status: 'completed' });
  });

  test('a month is skipped from the list, a work moved from the record view', async ({ page, request }) => {
    await openList(page, '/cabinet/work/maintenance/');
    const row = rows(page).first();
    await expect(row).toContainText('Просрочено');
    const key = (await row.getAttribute('data-row'))!;
    await row.getByRole('button', { name: 'Действия' }).click();
    await page.getByRole('menuitem', { name: 'Перенести или пропустить' }).click();
    const dialog = page.getByRole('dialog', { name: /·/ });
    await expect(dialog).toContainText('Перенести или пропустить');
    await expect(dialog.getByRole('button', { name: 'Пропустить месяц' })).toBeDisabled();
    await dialog.getByRole('combobox', { name: 'Причина' }).click();
    await page.getByRole('option', { name: 'Нет доступа' }).click();
    await dialog.getByRole('button', { name: 'Пропустить месяц' }).click();
    await expect(page.getByText('Месяц пропущен', { exact: true })).toBeVisible();
    await expect(page.locator(`li[data-row="${key}"]`)).toHaveCount(0);

    await page.getByRole('tab', { name: /Запланированные/ }).click();
    const planned = rows(page).filter({ hasText: 'ТО-' }).last();
    await planned.getByRole('button').first().click();
    const pane = page.getByRole('complementary', { name: 'Запись журнала' });
    await pane.getByRole('button', { name: 'Перенести' }).click();
    const move = page.getByRole('dialog', { name: /·/ });
    await move.getByLabel('Новая дата').fill('2026-03-27');
    await move.getByRole('combobox', { name: 'Причина' }).click();
    await page.getByRole('option', { name: 'Согласовано с УК' }).click();
    await move.getByRole('button', { name: 'Перенести' }).click();
    await expect(page.getByText('Работа перенесена', { exact: true })).toBeVisible();
    const visits = await call<{ visits: { date: string; works: { shifted?: boolean }[] }[] }>(
      request,
      'GET',
      '/maintenance/visits?period=2026-03',
    );
    expect(visits.visits.some((v) => v.date === '2026-03-27' && v.works.some((w) => w.shifted))).toBe(true);
  });

  test('the export names the file by the journal number and prints the struck row', async ({
    page,
    request,
  }, info) => {
    const lifts = await call<{ registrationNumber: string | null }[]>(request, 'GET', '/lifts');
    await openList(page, '/cabinet/maintenance/journal/');
    await page.getByRole('button', { name: 'Экспорт' }).click();
    const dialog = page.getByRole('dialog', { name: 'Экспорт' });
    await dialog.getByLabel('Номер журнала').fill('12/3');
    const download = page.waitForEvent('download');
    await dialog.getByRole('button', { name: 'Экспортировать' }).click();
    const file = await download;
    expect(file.suggestedFilename()).toBe('Журнал №12-3.pdf');
    const path = info.outputPath('journal.pdf');
    await file.saveAs(path);
    const text = execFileSync('pdftotext', ['-raw', path, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
    expect(text).toContain(deletedReason);
    const numbers = lifts.map((l) => l.registrationNumber).filter((n): n is string => Boolean(n));
    expect(numbers.some((n) => text.includes(n))).toBe(true);
  });

  test('an export with the start after the end is refused without a request', async ({ page }) => {
    await openList(page, '/cabinet/maintenance/journal/');
    const exports: string[] = [];
    page.on('request', (r) => r.url().includes('/maintenance/export') && exports.push(r.url()));
    await page.getByRole('button', { name: 'Экспорт' }).click();
    const dialog = page.getByRole('dialog', { name: 'Экспорт' });
    await dialog.getByRole('combobox', { name: 'Период' }).click();
    await page.getByRole('option', { name: 'Выбрать даты…' }).click();
    await dialog.getByLabel('С', { exact: true }).fill('2026-03-10');
    await dialog.getByLabel('По', { exact: true }).fill('2026-03-01');
    await dialog.getByRole('button', { name: 'Экспортировать' }).click();
    await expect(dialog.getByRole('alert')).toHaveText('Укажите период: начало не позже конца.');
    expect(exports).toEqual([]);
  });

  test('the history lists completed works by month', async ({ page }) => {
    await open(page, '/cabinet/maintenance/history/');
    await expect(page.getByRole('heading', { name: 'История ТО' })).toBeVisible({ timeout: 20_000 });
    const march = page.getByRole('region', { name: 'Март 2026' });
    await expect(march.getByRole('columnheader', { name: 'Вид работ' })).toBeVisible();
    await expect(march.getByRole('heading')).toContainText(/\d+ (запись|записи|записей)/);
    // Deleted rows are not history.
    await expect(page.getByText(deletedReason)).toHaveCount(0);
    await expect(page.getByRole('region', { name: 'Апрель 2025' })).toBeVisible();

    await page.getByRole('tab', { name: '3 мес' }).click();
    await expect(page.getByRole('region', { name: 'Апрель 2025' })).toHaveCount(0);
    await expect(page.getByRole('region', { name: 'Январь 2026' })).toBeVisible();

    await page.getByRole('textbox', { name: 'Поиск' }).fill('Орлов');
    const shown = page.locator('tr[data-row]');
    await expect(shown.first()).toBeVisible();
    for (const performer of await shown.locator('td:nth-child(5)').allTextContents())
      expect(performer).toContain('Орлов');
    await page.getByRole('textbox', { name: 'Поиск' }).fill('нет такого механика');
    await expect(page.getByText('Записи ТО не найдены')).toBeVisible();
  });

  test('a company without a plan sees the set-up steps', async ({ page }) => {
    await open(page, '/cabinet/maintenance/', 'admin@podem.velmo.test');
    await expect(page.getByText('План ТО не настроен')).toBeVisible({ timeout: 20_000 });
    await expect(page.getByText('Записи появятся после выполнения выездов по плану ТО.')).toBeVisible();
    await expect(page.getByText('Циклы ТО')).toBeVisible();
    await expect(page.getByText('Кто обслуживает')).toBeVisible();
    await expect(page.getByRole('button', { name: 'Составить' })).toBeVisible();
  });
});
