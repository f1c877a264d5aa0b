import type { APIRequestContext, Locator, Page } from '@playwright/test';
import { openCabinet, signInThroughApi } from './harness/cabinetSession';
import { expect as baseExpect, test } from './harness/fixtures';
import { useSuiteServer } from './harness/suiteServer';
import { startLossyProxy } from './harness/lossyProxy';

// The duty schedule against its own local Service API, the server's clock and the browser's on
// Tuesday 10 March 2026, 12:00 in Moscow. The demo seed fills February to April; the tests write
// their own shifts into months of their own (May onwards), so what they read is theirs alone.

const now = '2026-03-10T09:00:00Z';
// The cabinet, its page chunk and a month of shifts load one after another; a machine running
// several suites at once needs more than the default few seconds for that.
const expect = baseExpect.configure({ timeout: 15_000 });
const admin = 'admin@demo.velmo.test';
const mechanic = 'mechanic1@demo.velmo.test';

interface Shift {
  id: string;
  userId: number;
  employeeName: string;
  type: string;
  startTime: string;
  endTime: string;
  colorIndex: number;
}

test.use({ timezoneId: 'Europe/Moscow' });

test.describe('duty schedule', () => {
  const suite = useSuiteServer(['--test-control', '--clock', now]);
  // Each test opens the cabinet and walks months and dialogs; on a busy machine that takes a while.
  test.describe.configure({ timeout: 60_000 });

  const people = new Map<string, number>();
  const tokens = new Map<string, string>();

  test.beforeAll(async ({ request }) => {
    const users = await call<{ id: number; name: string }[]>(request, admin, 'GET', '/users');
    for (const user of users) people.set(user.name, Number(user.id));
  });

  async function call<T>(
    request: APIRequestContext,
    login: string,
    method: string,
    path: string,
    data?: unknown,
    headers: Record<string, string> = {},
  ): Promise<T> {
    const response = await raw(request, login, method, path, data, headers);
    expect(response.ok(), await response.text()).toBe(true);
    return (response.status() === 204 ? undefined : await response.json()) as T;
  }

  async function raw(
    request: APIRequestContext,
    login: string,
    method: string,
    path: string,
    data?: unknown,
    headers: Record<string, string> = {},
  ) {
    // One sign-in per person: each costs a password hash, and the server's clock stands still.
    let token = tokens.get(login);
    if (!token)
      tokens.set(login, (token = (await signInThroughApi(request, suite.base, login)).access_token));
    return request.fetch(`${suite.base}/api/v1${path}`, {
      method,
      data,
      headers: { Authorization: `Bearer ${token}`, ...headers },
    });
  }

  const id = (name: string) => {
    const found = people.get(name);
    if (found === undefined) throw new Error(`no demo person ${name}`);
    return found;
  };

  /** A Moscow wall-clock time as an instant. */
  const moscow = (day: string, time: string) => new Date(`${day}T${time}:00+03:00`).toISOString();

  /** Adds shifts through the Service API: [person, day, from, to] with the end the next day when not after the start. */
  async function addShifts(
    request: APIRequestContext,
    entries: [string, string, string, string][],
    extra: Record<string, unknown> = {},
  ): Promise<Shift[]> {
    const shifts = entries.map(([name, day, from, to]) => {
      const next = new Date(`${day}T00:00:00Z`);
      next.setUTCDate(next.getUTCDate() + (to <= from ? 1 : 0));
      return {
        userId: id(name),
        type: 'work',
        startTime: moscow(day, from),
        endTime: moscow(next.toISOString().slice(0, 10), to),
        ...extra,
      };
    });
    const answer = await call<{ shifts: Shift[] }>(request, admin, 'POST', '/shifts/batch', { shifts });
    return answer.shifts;
  }

  const shiftsOf = (request: APIRequestContext, name: string, from: string, to: string) =>
    call<Shift[]>(
      request,
      admin,
      'GET',
      `/shifts?start=${encodeURIComponent(moscow(from, '00:00'))}&end=${encodeURIComponent(moscow(to, '00:00'))}&user_id=${id(name)}`,
    );

  const open = (page: Page, login: string, path = '/cabinet/calendar/', origin = suite.base) =>
    openCabinet(page, origin, login, path, now);

  const heading = (page: Page) => page.getByRole('heading', { level: 2 });
  const cell = (page: Page, day: string) => page.locator(`button[data-day="${day}"]`);
  const rail = (page: Page) => page.getByRole('complementary', { name: 'День' });
  const rows = (page: Page) => rail(page).getByRole('listitem');
  const editor = (page: Page, title = 'Новая смена') =>
    page.getByRole('dialog', { name: title, exact: true });

  async function goToMonth(page: Page, title: string) {
    for (let i = 0; i < 12 && (await heading(page).textContent()) !== title; i += 1)
      await page.getByRole('button', { name: 'Следующий месяц' }).first().click();
    await expect(heading(page)).toHaveText(title);
  }

  async function choose(page: Page, scope: Locator, combobox: string, option: string | RegExp) {
    await scope.getByRole('combobox', { name: combobox }).click();
    await page.getByRole('option', { name: option }).click();
  }

  test('the month grid starts on the Monday of the 1st and moves between months', async ({ page }) => {
    await open(page, admin);
    await expect(page).toHaveTitle('График — Кабинет');
    await expect(heading(page)).toHaveText('Март 2026');
    // 1 March 2026 is a Sunday: six rows from Monday 23 February.
    const days = page.locator('button[data-day]');
    await expect(days).toHaveCount(42);
    await expect(days.first()).toHaveAttribute('data-day', '2026-02-23');
    await expect(days.last()).toHaveAttribute('data-day', '2026-04-05');
    await expect(cell(page, '2026-03-10')).toHaveAttribute('aria-pressed', 'true');
    await expect(rail(page)).toContainText('10 марта');
    await expect(rail(page)).toContainText('Сегодня');
    await expect(page.getByTestId('month-line')).toHaveText(
      /^Март · \d+ смен[аы]? · \d+ ч · \d+ (день|дня|дней) с окном$/,
    );

    // The chosen day keeps its number, capped to the shorter month.
    await cell(page, '2026-03-31').click();
    await page.getByRole('button', { name: 'Следующий месяц' }).first().click();
    await expect(heading(page)).toHaveText('Апрель 2026');
    await expect(cell(page, '2026-04-30')).toHaveAttribute('aria-pressed', 'true');
    await expect(page.locator('button[data-day]')).toHaveCount(35);
    await page.getByRole('button', { name: 'Сегодня', exact: true }).click();
    await expect(heading(page)).toHaveText('Март 2026');
    await expect(cell(page, '2026-03-10')).toHaveAttribute('aria-pressed', 'true');
    await page.getByRole('button', { name: 'Предыдущий месяц' }).first().click();
    await expect(heading(page)).toHaveText('Февраль 2026');
  });

  test('a week of nights is added at once and each night is carried into the next day', async ({
    page,
    request,
  }) => {
    await open(page, admin);
    await goToMonth(page, 'Июнь 2026');
    await cell(page, '2026-06-01').click();
    await page.getByRole('button', { name: 'Смена', exact: true }).click();
    const dialog = editor(page);
    await choose(page, dialog, 'Сотрудник', /^Сергей Петров/);
    await dialog.getByRole('button', { name: /^Даты:/ }).click();
    await dialog.getByRole('button', { name: '7 дней' }).click();
    await expect(dialog.getByRole('button', { name: /^Даты:/ })).toHaveText('1–7 июня · 7 дней');
    await dialog.getByRole('button', { name: 'Готово' }).click();
    await dialog.getByRole('button', { name: 'Ночь 20–08' }).click();
    await expect(dialog.getByTestId('editor-length')).toHaveText('12 ч · закончится на следующий день');
    await expect(dialog.getByTestId('editor-sum')).toHaveText('7 смен · 84 ч');
    await dialog.getByRole('button', { name: 'Добавить в график · 7' }).click();
    await expect(dialog).toBeHidden();

    await expect(cell(page, '2026-06-03')).toHaveAttribute('aria-label', '3 июня, смен: 1');
    await cell(page, '2026-06-03').click();
    await expect(rows(page)).toHaveCount(2);
    await expect(rows(page).nth(0)).toContainText('20:00 — 08:00 · Смена');
    await expect(rows(page).nth(1)).toContainText('Сергей Петров');
    await expect(rows(page).nth(1)).toContainText('20:00 — 08:00 · с 2 июня');
    // The 8th only has the night carried over from the 7th.
    await cell(page, '2026-06-08').click();
    await expect(rows(page)).toHaveCount(1);
    await expect(rows(page).first()).toContainText('с 7 июня');
    await expect(rail(page).getByTestId('day-summary')).toHaveText('0 смен · никого после 08:00');

    const stored = await shiftsOf(request, 'Сергей Петров', '2026-06-01', '2026-06-09');
    expect(stored.map((s) => s.startTime)).toEqual(
      ['01', '02', '03', '04', '05', '06', '07'].map((d) => moscow(`2026-06-${d}`, '20:00')),
    );
  });

  test('an empty form is refused before anything is sent', async ({ page }) => {
    await open(page, admin);
    const writes: string[] = [];
    page.on('request', (r) => {
      if (r.method() !== 'GET' && r.url().includes('/api/v1/shifts')) writes.push(r.url());
    });
    await page.getByRole('button', { name: 'Смена', exact: true }).click();
    const dialog = editor(page);
    await dialog.getByRole('button', { name: 'Добавить в график' }).click();
    await expect(dialog.getByRole('alert')).toHaveText('Выберите сотрудника');
    await choose(page, dialog, 'Сотрудник', /^Дмитрий Орлов/);
    await dialog.getByRole('button', { name: /^Даты:/ }).click();
    await dialog.getByRole('button', { name: 'Сбросить' }).click();
    await dialog.getByRole('button', { name: 'Добавить в график' }).click();
    await expect(dialog.getByRole('alert')).toHaveText('Выберите хотя бы одну дату');
    expect(writes).toEqual([]);
  });

  test('a save whose answer is lost, saved again, stores each date once', async ({ page, request }) => {
    // Every answer is lost until the test says otherwise: the browser may repeat a request on its own
    // when a kept-alive connection breaks, and that repeat must be lost too.
    let losing = true;
    const proxy = await startLossyProxy(
      suite.base,
      (method, path) => losing && method === 'POST' && path === '/api/v1/shifts/batch',
    );
    try {
      await open(page, admin, '/cabinet/calendar/', proxy.baseUrl);
      await goToMonth(page, 'Июль 2026');
      await cell(page, '2026-07-06').click();
      await page.getByRole('button', { name: 'Смена', exact: true }).click();
      const dialog = editor(page);
      await choose(page, dialog, 'Сотрудник', /^Дмитрий Орлов/);
      await dialog.getByRole('button', { name: /^Даты:/ }).click();
      await dialog.getByRole('tab', { name: 'Несколько' }).click();
      await dialog.getByRole('button', { name: '8 июля', exact: true }).click();
      await dialog.getByRole('button', { name: '10 июля', exact: true }).click();
      await expect(dialog.getByRole('button', { name: /^Даты:/ })).toHaveText('6, 8, 10 июля');
      await dialog.getByRole('button', { name: 'Добавить в график · 3' }).click();
      await expect(dialog.getByRole('alert')).toBeVisible();
      expect(proxy.dropped.length).toBeGreaterThan(0);
      expect(new Set(proxy.dropped)).toEqual(new Set(['POST /api/v1/shifts/batch']));
      losing = false;
      await dialog.getByRole('button', { name: 'Добавить в график · 3' }).click();
      await expect(dialog).toBeHidden();
      await expect(cell(page, '2026-07-08')).toHaveAttribute('aria-label', '8 июля, смен: 1');

      const stored = await shiftsOf(request, 'Дмитрий Орлов', '2026-07-01', '2026-08-01');
      expect(stored.map((s) => s.startTime)).toEqual(
        ['06', '08', '10'].map((d) => moscow(`2026-07-${d}`, '08:00')),
      );
    } finally {
      await proxy.stop();
    }
  });

  test('days read who covers them', async ({ page, request }) => {
    await addShifts(request, [
      ['Марина Ковалева', '2026-08-04', '20:00', '08:00'],
      ['Сергей Петров', '2026-08-05', '08:00', '20:00'],
      ['Марина Ковалева', '2026-08-05', '20:00', '08:00'],
      ['Дмитрий Орлов', '2026-08-07', '09:00', '18:00'],
      ['Дмитрий Орлов', '2026-08-10', '08:00', '12:00'],
      ['Сергей Петров', '2026-08-10', '14:00', '20:00'],
    ]);
    await open(page, admin);
    await goToMonth(page, 'Август 2026');
    // 12 + 12 + 12 + 9 + 4 + 6 hours; every day but the 5th has a gap.
    await expect(page.getByTestId('month-line')).toHaveText('Август · 6 смен · 55 ч · 30 дней с окном');
    const summary = rail(page).getByTestId('day-summary');
    for (const [day, text, band] of [
      ['2026-08-05', '2 смены · сутки закрыты', false],
      ['2026-08-06', '0 смен · никого после 08:00', true],
      ['2026-08-07', '1 смена · никого до 09:00', true],
      ['2026-08-10', '2 смены · никого до 08:00', true],
    ] as const) {
      await cell(page, day).click();
      await expect(summary).toHaveText(text);
      await expect(rail(page).getByTestId('coverage-band')).toHaveCount(band ? 1 : 0);
    }
    await expect(cell(page, '2026-08-05').getByTestId('gap-mark')).toHaveCount(0);
    await expect(cell(page, '2026-08-10').getByTestId('gap-mark')).toHaveCount(1);
    await expect(cell(page, '2026-08-05').getByTestId('shift-bar')).toHaveCount(2);
  });

  test('two shifts swap their people, and the same pair swaps back', async ({ page, request }) => {
    const [mine, theirs] = await addShifts(request, [
      ['Сергей Петров', '2026-05-04', '08:00', '20:00'],
      ['Дмитрий Орлов', '2026-05-05', '09:00', '18:00'],
    ]);
    await open(page, admin, `/cabinet/calendar/?edit=${mine.id}&date=2026-05-04`);
    const edit = editor(page, 'Смена');
    await edit.getByRole('button', { name: 'Обменять' }).click();
    const swap = page.getByRole('dialog', { name: 'Обмен сменами' });
    await expect(swap.getByRole('group', { name: 'Смена 1' })).toContainText('Сергей Петров');
    await expect(swap.getByRole('group', { name: 'Смена 2' })).toContainText('Выберите в списке');
    await swap.getByRole('searchbox', { name: 'Найти сотрудника' }).fill('Орлов');
    await swap
      .getByRole('region', { name: 'Вторник, 5 мая' })
      .getByRole('button', { name: /Дмитрий Орлов/ })
      .click();
    const after = swap.getByRole('group', { name: 'После обмена' });
    await expect(after).toContainText('Сергей Петров: Вт, 5 мая, 09:00 — 18:00');
    await expect(after).toContainText('Дмитрий Орлов: Пн, 4 мая, 08:00 — 20:00');
    await swap.getByRole('button', { name: 'Обменять' }).click();
    await expect(swap).toBeHidden();

    await expect(heading(page)).toHaveText('Май 2026');
    await cell(page, '2026-05-04').click();
    await expect(rows(page).first()).toContainText('Дмитрий Орлов');
    await cell(page, '2026-05-05').click();
    await expect(rows(page).first()).toContainText('Сергей Петров');

    // The same pair chosen again is a new swap, not a repeat of the first.
    await page.getByRole('button', { name: 'Обмен', exact: true }).first().click();
    for (const day of ['Понедельник, 4 мая', 'Вторник, 5 мая'])
      await swap.getByRole('region', { name: day }).getByRole('button').first().click();
    await swap.getByRole('button', { name: 'Обменять' }).click();
    await expect(swap).toBeHidden();
    await expect(rows(page).first()).toContainText('Дмитрий Орлов');
    const sergey = await shiftsOf(request, 'Сергей Петров', '2026-05-01', '2026-06-01');
    expect(sergey.map((s) => s.id)).toEqual([mine.id]);
    const dmitry = await shiftsOf(request, 'Дмитрий Орлов', '2026-05-01', '2026-06-01');
    expect(dmitry.map((s) => s.id)).toEqual([theirs.id]);
  });

  test('a mechanic manages only their own shifts and may not swap', async ({ page, request }) => {
    const [own, other] = await addShifts(request, [
      ['Сергей Петров', '2026-10-01', '08:00', '20:00'],
      ['Дмитрий Орлов', '2026-10-01', '20:00', '08:00'],
    ]);
    // A link to edit a shift of another month opens that month with the day chosen.
    await open(page, mechanic, `/cabinet/calendar/?edit=${own.id}&date=2026-10-01`);
    const dialog = editor(page, 'Смена');
    await expect(dialog.getByRole('combobox', { name: 'Сотрудник' })).toBeDisabled();
    await expect(dialog.getByRole('combobox', { name: 'Сотрудник' })).toHaveText(/Сергей Петров/);
    await expect(dialog.getByRole('button', { name: 'Обменять' })).toHaveCount(0);
    await dialog.getByRole('button', { name: 'Отмена' }).click();
    await expect(heading(page)).toHaveText('Октябрь 2026');
    await expect(cell(page, '2026-10-01')).toHaveAttribute('aria-pressed', 'true');
    await expect(rows(page)).toHaveCount(2);
    await expect(rail(page).getByRole('button', { name: 'Изменить смену: Сергей Петров' })).toBeVisible();
    await expect(rail(page).getByRole('button', { name: 'Изменить смену: Дмитрий Орлов' })).toHaveCount(0);
    await expect(page.getByRole('button', { name: 'Обмен', exact: true })).toHaveCount(0);

    // New shifts are the mechanic's own.
    await rail(page).getByRole('button', { name: 'Добавить смену' }).click();
    await expect(editor(page).getByRole('combobox', { name: 'Сотрудник' })).toHaveText(/Сергей Петров/);

    const swap = await raw(
      request,
      mechanic,
      'POST',
      '/shifts/swap',
      { shiftAId: own.id, shiftBId: other.id },
      { 'Idempotency-Key': crypto.randomUUID() },
    );
    expect(swap.status()).toBe(403);
    expect((await swap.json()).code).toBe('forbidden');
    const foreign = await raw(request, mechanic, 'PATCH', `/shifts/${other.id}`, { type: 'duty' });
    expect(foreign.status()).toBe(403);
  });

  test('the shift page shows one shift, leads to its editor and deletes it', async ({ page, request }) => {
    const [shift] = await addShifts(request, [['Марина Ковалева', '2026-11-03', '08:00', '20:00']]);
    await open(page, admin, `/cabinet/calendar/shift/?id=${shift.id}&date=2026-11-03`);
    await expect(page).toHaveTitle('Смена — Марина Ковалева');
    const view = page.getByRole('article', { name: 'Смена' });
    await expect(view.getByRole('heading', { name: 'Марина Ковалева' })).toBeVisible();
    await expect(view).toContainText('08:00 — 20:00 · 12 ч');
    await expect(view).toContainText('вторник, 3 ноября 2026');
    await expect(view).toContainText('Диспетчер');

    await view.getByRole('button', { name: 'Изменить' }).click();
    await expect(editor(page, 'Смена')).toBeVisible();
    await editor(page, 'Смена').getByRole('button', { name: 'Отмена' }).click();
    await expect(heading(page)).toHaveText('Ноябрь 2026');
    await expect(cell(page, '2026-11-03')).toHaveAttribute('aria-pressed', 'true');

    await page.goto(`${suite.base}/cabinet/calendar/shift/?id=${shift.id}&date=2026-11-03`);
    await page.getByRole('button', { name: 'Удалить' }).click();
    const ask = page.getByRole('alertdialog', { name: 'Удалить смену?' });
    await ask.getByRole('button', { name: 'Удалить' }).click();
    await expect(page).toHaveTitle('График — Кабинет');
    expect(await shiftsOf(request, 'Марина Ковалева', '2026-11-01', '2026-12-01')).toEqual([]);

    await page.goto(`${suite.base}/cabinet/calendar/shift/?id=${shift.id}&date=2026-11-03`);
    await expect(page.getByText('Смена не найдена')).toBeVisible();
    await expect(page.getByText('Смена недоступна по этой ссылке.')).toBeVisible();
    await page.getByRole('button', { name: 'К графику' }).click();
    await expect(heading(page)).toHaveText('Март 2026');
  });

  test('a new colour goes to every shift of the employee', async ({ page, request }) => {
    const [first] = await addShifts(
      request,
      [
        ['Дмитрий Орлов', '2026-12-01', '08:00', '20:00'],
        ['Дмитрий Орлов', '2026-12-02', '08:00', '20:00'],
      ],
      { colorIndex: 2 },
    );
    await open(page, admin, `/cabinet/calendar/?edit=${first.id}&date=2026-12-01`);
    const dialog = editor(page, 'Смена');
    const palette = dialog.getByRole('radiogroup', { name: 'Цвет' });
    await expect(palette.getByRole('radio', { name: 'Цвет 3' })).toHaveAttribute('aria-checked', 'true');
    await expect(dialog).toContainText('Применится ко всем сменам сотрудника');
    await palette.getByRole('radio', { name: 'Цвет 3' }).press('ArrowRight');
    await expect(palette.getByRole('radio', { name: 'Цвет 4' })).toHaveAttribute('aria-checked', 'true');
    await palette.getByRole('radio', { name: 'Цвет 6' }).click();
    await dialog.getByRole('button', { name: 'Сохранить' }).click();
    await expect(dialog).toBeHidden();

    const all = await shiftsOf(request, 'Дмитрий Орлов', '2026-01-01', '2027-01-01');
    expect(all.length).toBeGreaterThan(2);
    expect(new Set(all.map((s) => s.colorIndex))).toEqual(new Set([5]));
  });

  test('a failed load says so and loads again on request', async ({ page }) => {
    let refusing = true;
    const proxy = await startLossyProxy(
      suite.base,
      () => false,
      (method, path) => (refusing && method === 'GET' && path === '/api/v1/shifts' ? 503 : undefined),
    );
    try {
      await open(page, admin, '/cabinet/calendar/', proxy.baseUrl);
      const failure = page.getByRole('alert').filter({ hasText: 'Не удалось загрузить график' });
      await expect(failure).toContainText('Ошибка запроса (503)');
      refusing = false;
      await failure.getByRole('button', { name: 'Повторить' }).click();
      await expect(failure).toBeHidden();
      await expect(page.getByTestId('month-line')).toHaveText(/^Март · /);
    } finally {
      await proxy.stop();
    }
  });
});
