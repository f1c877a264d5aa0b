import type { APIRequestContext, Page } from '@playwright/test';
import { signInThroughApi, signInToCabinet } from './harness/cabinetSession';
import { expect, test } from './harness/fixtures';

// The tickets workspace against the suite's server with the demo tickets: tabs and rights, search,
// deletion with undo, the proposed queue, archiving, the empty state of the small company. Tickets a
// test changes for good are made by the test itself, except the demo's proposed ones it works.

const dispatcher = 'dispatcher@demo.velmo.test';
const admin = 'admin@demo.velmo.test';
const mechanic = 'mechanic1@demo.velmo.test';
const otherCompany = 'admin@podem.velmo.test';

interface ApiTicket {
  id: string;
  shortId: string;
  status: string;
  objectId: string | null;
  source: string;
  description: string;
}

const sectionTabs = (page: Page) => page.getByRole('tablist', { name: 'Разделы заявок' });
const card = (page: Page, id: string) => page.locator(`[data-ticket-id="${id}"]`);
const unique = (what: string) =>
  `${what} ${Date.now().toString(36)}${Math.random().toString(36).slice(2, 6)}`;

const tokens = new Map<string, string>();
async function call(
  request: APIRequestContext,
  base: string,
  login: string,
  method: string,
  path: string,
  data?: unknown,
) {
  let token = tokens.get(login);
  if (!token) {
    token = (await signInThroughApi(request, base, login)).access_token;
    tokens.set(login, token);
  }
  return request.fetch(`${base}/api/v1${path}`, {
    method,
    headers: { Authorization: `Bearer ${token}` },
    data,
  });
}

async function createTickets(request: APIRequestContext, base: string, count: number, status?: string) {
  const objects = (await (await call(request, base, admin, 'GET', '/objects')).json()) as { id: string }[];
  const made: ApiTicket[] = [];
  for (let i = 0; i < count; i++) {
    const res = await call(request, base, admin, 'POST', '/tickets', {
      objectId: objects[0].id,
      description: unique(`Список ${i}`),
      ticketType: 'emergency',
    });
    expect(res.status(), await res.text()).toBe(201);
    let ticket = (await res.json()) as ApiTicket;
    if (status) {
      const changed = await call(request, base, admin, 'PATCH', `/tickets/${ticket.id}`, { status });
      expect(changed.ok(), await changed.text()).toBe(true);
      ticket = (await changed.json()) as ApiTicket;
    }
    made.push(ticket);
  }
  return made;
}

async function openList(page: Page, base: string, login: string, path = '/cabinet/tickets/') {
  await signInToCabinet(page, base, login);
  await page.goto(`${base}${path}`);
}

test.describe('tickets workspace', () => {
  test.describe.configure({ timeout: 60_000 });

  test('the dispatcher moves between the three sections; a mechanic has no proposed queue', async ({
    page,
    server,
  }) => {
    const base = server.baseUrl;
    await openList(page, base, dispatcher);
    const tabs = sectionTabs(page).getByRole('tab');
    await expect(tabs).toHaveText([/^Активные\d+$/, /^Предложенные\d+$/, 'История']);
    await expect(page).toHaveTitle('Заявки — Кабинет');
    await expect(page.getByTestId('ticket-card').first()).toBeVisible();

    await sectionTabs(page)
      .getByRole('tab', { name: /Предложенные/ })
      .click();
    await expect(page).toHaveURL(`${base}/cabinet/tickets/proposed/`);
    await expect(page).toHaveTitle('Предложенные заявки — Кабинет');
    await expect(page.getByRole('button', { name: 'Принять' }).first()).toBeVisible();

    await sectionTabs(page).getByRole('tab', { name: 'История' }).click();
    await expect(page).toHaveURL(`${base}/cabinet/tickets/history/`);
    await expect(page).toHaveTitle('История заявок — Кабинет');
    // Grouped by month: a heading such as "Декабрь 2026" with its count.
    await expect(page.getByRole('heading', { level: 3 }).first()).toHaveText(/^[А-Я][а-я]+ \d{4} \d+$/);

    // A card opens its details beside the list, and closing returns to the section.
    const first = page.getByTestId('ticket-card').first();
    const id = await first.getAttribute('data-ticket-id');
    await first.getByTestId('ticket-number').click();
    await expect(page).toHaveURL(`${base}/cabinet/tickets/history/?id=${id}`);
    await expect(page).toHaveTitle('Детали заявки — Кабинет');
    const details = page.getByRole('complementary', { name: 'Детали заявки' });
    await expect(details.getByRole('link', { name: 'Открыть заявку' })).toHaveAttribute(
      'href',
      `/cabinet/tickets/view/?id=${id}`,
    );
    await details.getByRole('button', { name: 'Закрыть' }).click();
    await expect(page).toHaveURL(`${base}/cabinet/tickets/history/`);

    const other = await page.context().newPage();
    await openList(other, base, mechanic);
    await expect(sectionTabs(other).getByRole('tab')).toHaveText([/^Активные/, 'История']);
    await other.goto(`${base}/cabinet/tickets/proposed/`);
    await expect(other.getByText('Недостаточно прав')).toBeVisible();
  });

  test('search by number, "Заявки не найдены" and clearing it', async ({ page, request, server }) => {
    const base = server.baseUrl;
    const [mine] = await createTickets(request, base, 1);
    await openList(page, base, dispatcher);
    await expect(card(page, mine.id)).toBeVisible();
    const search = page.getByRole('searchbox', { name: 'Поиск заявок' });

    await search.fill(mine.shortId);
    await expect(card(page, mine.id)).toBeVisible();
    const shown = page.getByTestId('ticket-card');
    for (const text of await shown.allInnerTexts()) expect(text).toContain(mine.shortId);

    await search.fill('нет такой заявки нигде');
    await expect(page.getByText('Заявки не найдены')).toBeVisible();
    await expect(shown).toHaveCount(0);
    await page.getByRole('button', { name: 'Сбросить поиск и фильтры' }).click();
    await expect(search).toHaveValue('');
    await expect(card(page, mine.id)).toBeVisible();
  });

  test('an admin deletes two: undone nothing reaches the server; otherwise they are gone after 5 s and a reload', async ({
    page,
    request,
    server,
  }) => {
    const base = server.baseUrl;
    const two = await createTickets(request, base, 2);
    await openList(page, base, admin);
    const deletes: string[] = [];
    page.on('request', (r) => {
      if (r.method() === 'DELETE') deletes.push(r.url());
    });
    const selectBoth = async () => {
      for (const t of two) await card(page, t.id).getByRole('checkbox').click();
      await expect(page.getByText('Выбрано: 2')).toBeVisible();
      await page.getByRole('toolbar').getByRole('button', { name: 'Удалить' }).click();
      const confirm = page.getByRole('alertdialog', { name: 'Удалить выбранные заявки: 2?' });
      await confirm.getByRole('button', { name: 'Удалить' }).click();
      for (const t of two) await expect(card(page, t.id)).toHaveCount(0);
      await expect(page.getByText('Удалено: 2', { exact: true })).toBeVisible();
    };

    await selectBoth();
    await page.getByRole('button', { name: 'Отменить' }).click();
    for (const t of two) await expect(card(page, t.id)).toBeVisible();
    await page.waitForTimeout(6_000);
    expect(deletes).toEqual([]);
    for (const t of two) await expect(card(page, t.id)).toBeVisible();

    await selectBoth();
    await expect.poll(() => deletes.length, { timeout: 10_000 }).toBe(2);
    await expect(page.getByText('Удалено: 2', { exact: true })).toHaveCount(0);
    await page.reload();
    await expect(page.getByTestId('ticket-card').first()).toBeVisible();
    for (const t of two) {
      await expect(card(page, t.id)).toHaveCount(0);
      expect((await call(request, base, admin, 'GET', `/tickets/${t.id}`)).status()).toBe(404);
    }
  });

  test('the dispatcher is not offered "Удалить"', async ({ page, request, server }) => {
    const base = server.baseUrl;
    const [mine] = await createTickets(request, base, 1);
    await openList(page, base, dispatcher);
    await card(page, mine.id).getByRole('button', { name: 'Действия' }).click();
    const menu = page.getByRole('menu');
    await expect(menu.getByRole('menuitem')).toHaveText([
      'Открыть',
      'Открыть в новой вкладке',
      'Скопировать номер',
      'Изменить',
    ]);
    await expect(menu.getByRole('menuitem', { name: 'Изменить' })).toHaveAttribute(
      'href',
      `/cabinet/tickets/view/?id=${mine.id}&edit=1`,
    );
    await page.keyboard.press('Escape');
    await expect(card(page, mine.id).getByRole('checkbox')).toHaveCount(0);
  });

  test('a completed ticket is archived from its menu; a stale copy is refused', async ({
    page,
    request,
    server,
  }) => {
    const base = server.baseUrl;
    const [stale, done] = await createTickets(request, base, 2, 'completed');
    await openList(page, base, dispatcher);

    // The list's copy goes stale: syncs are blocked, then someone reports on the ticket.
    await expect(card(page, stale.id)).toBeVisible();
    await page.route('**/api/v1/tickets/sync**', (route) => route.abort());
    const changed = await call(request, base, admin, 'PATCH', `/tickets/${stale.id}`, {
      completionReport: 'Дополнение к отчету.',
    });
    expect(changed.ok(), await changed.text()).toBe(true);
    await card(page, stale.id).getByRole('button', { name: 'Действия' }).click();
    await page.getByRole('menuitem', { name: 'Архивировать' }).click();
    await expect(
      page.getByText('Заявка изменилась. Обновите ее и повторите действие.', { exact: true }),
    ).toBeVisible();
    const kept = (await (
      await call(request, base, admin, 'GET', `/tickets/${stale.id}`)
    ).json()) as ApiTicket;
    expect(kept.status).toBe('completed');
    await page.unroute('**/api/v1/tickets/sync**');

    await card(page, done.id).getByRole('button', { name: 'Действия' }).click();
    await page.getByRole('menuitem', { name: 'Архивировать' }).click();
    await expect(page.getByText(`Заявка № ${done.shortId} в архиве`, { exact: true })).toBeVisible();
    await expect(card(page, done.id)).toHaveCount(0);
    const stored = (await (
      await call(request, base, admin, 'GET', `/tickets/${done.id}`)
    ).json()) as ApiTicket;
    expect(stored.status).toBe('archived');
    await sectionTabs(page).getByRole('tab', { name: 'История' }).click();
    await page.getByRole('searchbox', { name: 'Поиск заявок' }).fill(done.shortId);
    await expect(card(page, done.id)).toContainText('В архиве');
  });

  test('proposed: approving one without object through "Выберите объект", rejecting with undo', async ({
    page,
    request,
    server,
  }) => {
    const base = server.baseUrl;
    const queue = (await (
      await call(request, base, dispatcher, 'GET', '/tickets/proposed')
    ).json()) as ApiTicket[];
    const bare = queue.find((t) => !t.objectId)!;
    const other = queue.find((t) => t.objectId)!;
    expect(bare && other).toBeTruthy();
    await openList(page, base, dispatcher, '/cabinet/tickets/proposed/');
    const actions: string[] = [];
    page.on('request', (r) => {
      if (r.url().includes('/quick-action')) actions.push(`${r.url().split('/').at(-2)} ${r.postData()}`);
    });

    await card(page, bare.id).getByRole('button', { name: 'Принять' }).click();
    const dialog = page.getByRole('dialog', { name: 'Выберите объект' });
    await expect(dialog).toContainText(`Заявка №${bare.shortId} создана без объекта.`);
    // Cancelling leaves it in the queue.
    await dialog.getByRole('button', { name: 'Отмена' }).click();
    await expect(card(page, bare.id)).toBeVisible();
    await card(page, bare.id).getByRole('button', { name: 'Принять' }).click();
    await dialog.getByRole('combobox', { name: 'Объект' }).click();
    await page.getByRole('option').first().click();
    await dialog.getByRole('button', { name: 'Принять' }).click();
    await expect(page.getByText('Заявка принята', { exact: true })).toBeVisible();
    await expect(card(page, bare.id)).toHaveCount(0);
    const approved = (await (
      await call(request, base, dispatcher, 'GET', `/tickets/${bare.id}`)
    ).json()) as ApiTicket;
    expect(approved.status).toBe('new');
    expect(approved.objectId).toBeTruthy();
    // It arrives in the active list through the store's sync.
    await sectionTabs(page)
      .getByRole('tab', { name: /Активные/ })
      .click();
    await expect(card(page, bare.id)).toBeVisible();

    await sectionTabs(page)
      .getByRole('tab', { name: /Предложенные/ })
      .click();
    await card(page, other.id).getByRole('button', { name: 'Отклонить' }).click();
    await expect(card(page, other.id)).toHaveCount(0);
    await expect(page.getByText(`Заявка №${other.shortId} отклонена`, { exact: true })).toBeVisible();
    await page.getByRole('button', { name: 'Отменить' }).click();
    await expect(card(page, other.id)).toBeVisible();
    await page.waitForTimeout(5_500);
    expect(actions).toEqual([`${bare.id} {"action":"approve"}`]);

    await card(page, other.id).getByRole('button', { name: 'Отклонить' }).click();
    await expect.poll(() => actions.length, { timeout: 10_000 }).toBe(2);
    expect(actions[1]).toBe(`${other.id} {"action":"reject"}`);
    expect((await call(request, base, dispatcher, 'GET', `/tickets/${other.id}`)).status()).toBe(404);
    await page.reload();
    await expect(page.getByRole('button', { name: 'Отклонить' }).first()).toBeVisible();
    await expect(card(page, other.id)).toHaveCount(0);
  });

  test('the second company has no active tickets', async ({ page, server }) => {
    await openList(page, server.baseUrl, otherCompany);
    await expect(page.getByText('Активных заявок пока нет')).toBeVisible();
    await expect(page.getByText('Создайте заявку или откройте «Историю».')).toBeVisible();
  });
});
