import type { APIRequestContext, Locator, Page } from '@playwright/test';
import { openCabinet, signInToCabinet } from './harness/cabinetSession';
import { expect, test } from './harness/fixtures';
import { useSuiteServer } from './harness/suiteServer';

// The details of one ticket against a local Service API of its own: loading and its failures, the
// rights of who looks, and the status actions of the screen. Tickets a test changes are made by the
// test. Server and browser clocks stand at 16 December 2026, 12:30 in Moscow.

const now = '2026-12-16T09:30:00Z';
const dispatcher = 'dispatcher@demo.velmo.test';
const admin = 'admin@demo.velmo.test';
const mechanic1 = 'mechanic1@demo.velmo.test';
const mechanic2 = 'mechanic2@demo.velmo.test';

interface ApiTicket {
  id: string;
  shortId: string;
  status: string;
  description: string;
  updatedAt: string;
  assignedMechanicId: string | null;
  completionReport?: string;
  timeline: { type: string; title: string }[];
}

const unique = (what: string) =>
  `${what} ${Date.now().toString(36)}${Math.random().toString(36).slice(2, 6)}`;

test.use({ timezoneId: 'Europe/Moscow' });

test.describe('ticket details', () => {
  const suite = useSuiteServer(['--test-control', '--clock', now]);
  const { person, call } = suite;
  // Several tests open the cabinet twice; each opening is a cold page load.
  test.describe.configure({ timeout: 60_000 });

  let objectId: string;

  test.beforeAll(async ({ request }) => {
    const objects = (await (await call(request, admin, 'GET', '/objects')).json()) as { id: string }[];
    objectId = objects[0].id;
  });

  async function read(request: APIRequestContext, id: string): Promise<ApiTicket> {
    const res = await call(request, admin, 'GET', `/tickets/${id}`);
    expect(res.ok(), await res.text()).toBe(true);
    return (await res.json()) as ApiTicket;
  }

  /** A new ticket of the dispatcher's, assigned to `mechanic` and moved through `statuses` by her. */
  async function made(
    request: APIRequestContext,
    options: { mechanic?: string; statuses?: string[]; report?: string } = {},
  ): Promise<ApiTicket> {
    const assignee = options.mechanic ? (await person(request, options.mechanic)).id : null;
    const res = await call(request, dispatcher, 'POST', '/tickets', {
      objectId,
      description: unique('Не закрываются двери'),
      ticketType: 'emergency',
      assignedMechanicId: assignee,
    });
    expect(res.status(), await res.text()).toBe(201);
    let ticket = (await res.json()) as ApiTicket;
    for (const status of options.statuses ?? []) {
      const patch: Record<string, unknown> = { status };
      if (options.report && status !== 'in_progress') patch.completionReport = options.report;
      const changed = await call(request, dispatcher, 'PATCH', `/tickets/${ticket.id}`, patch);
      expect(changed.ok(), await changed.text()).toBe(true);
      ticket = (await changed.json()) as ApiTicket;
    }
    return ticket;
  }

  async function open(page: Page, login: string, path: string) {
    await openCabinet(page, suite.base, login, path, now);
    // The first page of a fresh server on a busy machine can take a while: wait for any text (by
    // markup, since a dialog opened at once hides the page from the roles).
    await expect(page.locator('[role=tabpanel]').getByText(/\S/).first()).toBeVisible({ timeout: 20_000 });
  }

  const details = (page: Page) => page.getByTestId('ticket-details');
  const history = (scope: Locator) => scope.getByRole('list', { name: 'История' });

  test('without an id it asks for one; an unknown id shows the error with a retry', async ({ page }) => {
    await open(page, dispatcher, '/cabinet/tickets/view/');
    await expect(page.getByText('Заявка не указана. Выберите заявку в списке.')).toBeVisible();

    await page.goto(`${suite.base}/cabinet/tickets/view/?id=00000000-0000-4000-8000-000000000000`);
    const error = page.getByRole('alert').filter({ hasText: 'Заявка не найдена.' });
    await expect(error).toBeVisible();
    await expect(error.getByRole('button', { name: 'Повторить' })).toBeVisible();
  });

  test('mechanic1 accepts his new ticket; the page carries its number', async ({ page, request }) => {
    const ticket = await made(request, { mechanic: mechanic1 });
    await open(page, mechanic1, `/cabinet/tickets/view/?id=${ticket.id}`);
    await expect(page).toHaveTitle(`Заявка ${ticket.shortId} — Кабинет`);
    await expect(page.getByRole('navigation', { name: 'Путь' }).getByRole('listitem')).toHaveText([
      'Заявки',
      `№ ${ticket.shortId}`,
    ]);
    const screen = details(page);
    await expect(screen.getByText(ticket.description)).toBeVisible();

    await screen.getByRole('button', { name: 'Принять в работу' }).click();
    await expect(screen.getByRole('status').filter({ hasText: 'Заявка взята в работу' })).toBeVisible();
    await expect(history(screen).getByText('Взята в работу')).toBeVisible();
    await expect(screen.getByRole('button', { name: 'Принять в работу' })).toHaveCount(0);
    const stored = await read(request, ticket.id);
    expect(stored.status).toBe('in_progress');
    expect(stored.assignedMechanicId).toBe((await person(request, mechanic1)).id);
  });

  test('an accept after another session changed the ticket is refused and changes nothing', async ({
    page,
    request,
  }) => {
    const ticket = await made(request, { mechanic: mechanic1 });
    await open(page, mechanic1, `/cabinet/tickets/view/?id=${ticket.id}`);
    const screen = details(page);
    await expect(screen.getByText(ticket.description)).toBeVisible();
    const edited = unique('Уточнено диспетчером');
    // The dispatcher writes between the screen's fresh read and its change.
    await page.route(`**/api/v1/tickets/${ticket.id}`, async (route) => {
      if (route.request().method() !== 'PATCH') return route.fallback();
      const res = await call(request, dispatcher, 'PATCH', `/tickets/${ticket.id}`, { description: edited });
      expect(res.ok()).toBe(true);
      await route.continue();
    });

    await screen.getByRole('button', { name: 'Принять в работу' }).click();
    const refusal = screen.getByRole('alert').filter({ hasText: 'Действие не выполнено' });
    await expect(refusal).toContainText('Заявка изменилась. Обновите ее и повторите действие.');
    const stored = await read(request, ticket.id);
    expect(stored.status).toBe('new');
    expect(stored.description).toBe(edited);
    expect(stored.timeline.some((e) => /In progress|В работе/.test(e.title))).toBe(false);
  });

  test('mechanic1 holds his ticket with reasons, the notice lists them, and he resumes', async ({
    page,
    request,
  }) => {
    const ticket = await made(request, { mechanic: mechanic1, statuses: ['in_progress'] });
    await open(page, mechanic1, `/cabinet/tickets/view/?id=${ticket.id}`);
    const screen = details(page);
    await screen.getByRole('button', { name: 'Еще' }).click();
    await page.getByRole('menuitem', { name: 'Приостановить работы' }).click();
    const hold = page.getByRole('dialog', { name: 'Причины приостановки' });
    await hold.getByLabel('Ожидание запчастей').click();
    await hold.getByLabel('Нет доступа к оборудованию').click();
    await hold.getByRole('button', { name: 'Приостановить работы' }).click();
    await expect(hold).toBeHidden();
    const notice = screen.getByRole('status').filter({ hasText: 'Работы приостановлены' }).first();
    await expect(notice).toContainText('Ожидание запчастей, Нет доступа к оборудованию');
    let stored = await read(request, ticket.id);
    expect(stored.status).toBe('waiting');
    expect(stored.completionReport).toBe(
      'Работы приостановлены — Ожидание запчастей, Нет доступа к оборудованию',
    );

    await screen.getByRole('button', { name: 'Возобновить работу' }).click();
    await expect(screen.getByRole('status').filter({ hasText: 'Работы возобновлены' })).toBeVisible();
    await expect(
      screen.getByText('Ожидание запчастей, Нет доступа к оборудованию', { exact: true }),
    ).toHaveCount(0);
    stored = await read(request, ticket.id);
    expect(stored.status).toBe('in_progress');
  });

  test('edit=1 opens the editor for the dispatcher, not for a mechanic', async ({ page, request }) => {
    const ticket = await made(request, { mechanic: mechanic1 });
    await open(page, dispatcher, `/cabinet/tickets/view/?id=${ticket.id}&edit=1`);
    const editor = page.getByRole('dialog', { name: 'Редактировать заявку' });
    await expect(editor).toBeVisible();
    await page.keyboard.press('Escape');
    await expect(editor).toBeHidden();
    // Once: the editor stays closed while the page lives on.
    await expect(details(page).getByRole('button', { name: 'Принять в работу' })).toBeVisible();
    await expect(editor).toBeHidden();

    await open(page, mechanic1, `/cabinet/tickets/view/?id=${ticket.id}&edit=1`);
    await expect(details(page).getByRole('button', { name: 'Принять в работу' })).toBeVisible();
    await expect(details(page).getByRole('button', { name: 'Редактировать' })).toHaveCount(0);
    await expect(editor).toHaveCount(0);
  });

  test('the dispatcher archives a completed ticket and returns it', async ({ page, request }) => {
    const ticket = await made(request, {
      mechanic: mechanic2,
      statuses: ['in_progress', 'completed'],
      report: 'Отрегулированы двери.',
    });
    await open(page, dispatcher, `/cabinet/tickets/view/?id=${ticket.id}`);
    const screen = details(page);
    await expect(screen.getByRole('region', { name: 'Работы выполнены' })).toContainText(
      'Отрегулированы двери.',
    );

    await screen.getByRole('button', { name: 'Архивировать' }).click();
    const ask = page.getByRole('alertdialog', { name: 'Архивировать заявку?' });
    await ask.getByRole('button', { name: 'Архивировать' }).click();
    await expect(screen.getByRole('status').filter({ hasText: 'Заявка в архиве' })).toBeVisible();
    expect((await read(request, ticket.id)).status).toBe('archived');

    await screen.getByRole('button', { name: 'Вернуть из архива' }).click();
    await page
      .getByRole('alertdialog', { name: 'Вернуть из архива?' })
      .getByRole('button', { name: 'Вернуть' })
      .click();
    await expect(screen.getByRole('status').filter({ hasText: 'Заявка возвращена из архива' })).toBeVisible();
    await expect(screen.getByRole('button', { name: 'Архивировать' })).toBeVisible();
    expect((await read(request, ticket.id)).status).toBe('completed');
  });

  test('the road shows the position of the way and moves with a live point', async ({ page, request }) => {
    // The live channel of a freshly opened page may take a while to come up on a busy machine.
    test.setTimeout(90_000);
    const mechanicId = (await person(request, mechanic1)).id;
    const tickets = (await (await call(request, admin, 'GET', '/tickets?limit=200')).json()) as {
      items: (ApiTicket & { fieldStage?: string })[];
    };
    // The demo's trip with points is mechanic1's.
    const onTheWay = tickets.items.find(
      (t) => t.status === 'in_progress' && t.fieldStage === 'enRoute' && t.assignedMechanicId === mechanicId,
    );
    expect(onTheWay).toBeDefined();
    await open(page, dispatcher, `/cabinet/tickets/view/?id=${onTheWay!.id}`);
    await expect(details(page)).toBeVisible();
    const road = details(page).getByRole('region', { name: 'Дорога' });
    await expect(road).toContainText('в пути');
    const position = road.getByTestId('trip-position');
    await expect(position).toContainText('Позиция');

    // Points go out live only once the page's channel is up: post until one arrives.
    let second = 0;
    await expect(async () => {
      second += 1;
      const at = new Date(Date.parse(now) + second * 1000).toISOString();
      // mechanic1 posts from the way, as his phone would.
      const res = await call(request, mechanic1, 'POST', `/trips/ticket/${onTheWay!.id}/points`, {
        lat: 55.123456,
        lng: 37.654321,
        at,
      });
      expect(res.status(), await res.text()).toBe(201);
      await expect(position).toContainText('55.12346, 37.65432', { timeout: 2_000 });
    }).toPass({ timeout: 60_000 });
  });

  test('materials written off for a ticket are summed per item', async ({ page, request }) => {
    const res = await call(request, admin, 'GET', '/warehouse/transactions?type=writeoff');
    const { transactions } = (await res.json()) as { transactions: { ticketId: string | null }[] };
    const ticketId = transactions.find((t) => t.ticketId)?.ticketId;
    expect(ticketId).toBeTruthy();
    await open(page, mechanic1, `/cabinet/tickets/view/?id=${ticketId}`);
    const materials = details(page).getByRole('region', { name: 'Материалы' });
    // The lamps went in two write-offs, the latest after the oil: newest first.
    const lines = materials.getByRole('listitem');
    await expect(lines).toHaveCount(2);
    await expect(lines.nth(0)).toContainText(/^Лампа светодиодная кабины 12 Вт2 шт/);
    await expect(lines.nth(1)).toContainText(/^Масло индустриальное И-40А0,5 л/);
  });

  test("mechanic2 gets the not-found state for mechanic1's own ticket", async ({ page, request }) => {
    const ticket = await made(request, { mechanic: mechanic1 });
    await open(page, mechanic2, `/cabinet/tickets/view/?id=${ticket.id}`);
    await expect(page.getByRole('alert').filter({ hasText: 'Заявка не найдена.' })).toBeVisible();
    await expect(page.getByText(ticket.description)).toHaveCount(0);
  });

  test('a ticket refused on sending shows "Заявка не отправлена"; fixing and deleting it', async ({
    page,
  }) => {
    await page.clock.setFixedTime(new Date(now));
    const signedIn = await signInToCabinet(page, suite.base, dispatcher);
    const id = crypto.randomUUID();
    const payload = { objectId, description: unique('Отказ при отправке'), ticketType: 'emergency' };
    const preview = {
      id,
      shortId: '',
      ...payload,
      status: 'new',
      source: 'manual',
      createdAt: now,
      updatedAt: now,
      photos: [],
      timeline: [],
      completionReportMediaUrls: [],
    };
    const entry = {
      id,
      payload,
      preview,
      state: 'failed',
      serverErrors: 0,
      waits: 0,
      error: 'Объект не найден.',
      failureStatus: 422,
    };
    await page.evaluate(
      ([key, value]) => localStorage.setItem(key, value),
      [`velmo-tickets-outbox:${signedIn.user.id}:${signedIn.company ?? ''}`, JSON.stringify([entry])],
    );
    await page.goto(`${suite.base}/cabinet/tickets/view/?id=${id}`);
    const failed = details(page).getByRole('alert').filter({ hasText: 'Заявка не отправлена' });
    await expect(failed).toContainText('Объект не найден.');
    await expect(details(page).getByText(payload.description)).toBeVisible();
    // A local ticket offers none of the work actions.
    await expect(details(page).getByRole('button', { name: 'Принять в работу' })).toHaveCount(0);

    await failed.getByRole('button', { name: 'Исправить' }).click();
    const fix = page.getByRole('dialog', { name: 'Исправить заявку' });
    await expect(fix.getByLabel('Описание')).toHaveValue(payload.description);
    await page.keyboard.press('Escape');
    await expect(fix).toBeHidden();

    await failed.getByRole('button', { name: 'Удалить' }).click();
    await expect(page).toHaveURL(`${suite.base}/cabinet/tickets/`);
    expect(
      await page.evaluate(
        (key) => localStorage.getItem(key),
        `velmo-tickets-outbox:${signedIn.user.id}:${signedIn.company ?? ''}`,
      ),
    ).toBeNull();
  });

  test('a stored copy stays with "Данные не обновлены" when the read fails; a 404 replaces it', async ({
    page,
    request,
  }) => {
    const kept = await made(request, { mechanic: mechanic1 });
    const gone = await made(request, { mechanic: mechanic1 });
    await open(page, dispatcher, '/cabinet/tickets/');
    const card = (id: string) => page.locator(`[data-ticket-id="${id}"]`);
    await expect(card(kept.id)).toBeVisible();
    await expect(card(gone.id)).toBeVisible();
    await page.route(`**/api/v1/tickets/${kept.id}`, (route) =>
      route.fulfill({ status: 500, json: { code: 'server/error', message: 'Ошибка сервера' } }),
    );
    await page.route(`**/api/v1/tickets/${gone.id}`, (route) =>
      route.fulfill({ status: 404, json: { code: 'tickets/not_found', message: 'Заявка не найдена.' } }),
    );

    await card(kept.id).getByTestId('ticket-number').click();
    const pane = page.getByRole('complementary', { name: 'Детали заявки' });
    await expect(pane.getByText(kept.description)).toBeVisible();
    const stale = pane.getByRole('alert').filter({ hasText: 'Данные не обновлены' });
    await expect(stale).toContainText('Не удалось обновить заявку. Показаны последние загруженные данные.');
    await expect(stale.getByRole('button', { name: 'Повторить' })).toBeVisible();

    await card(gone.id).getByTestId('ticket-number').click();
    await expect(pane.getByRole('alert').filter({ hasText: 'Заявка не найдена.' })).toBeVisible();
    await expect(pane.getByText(gone.description)).toHaveCount(0);
  });
});
