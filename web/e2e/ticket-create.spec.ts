import { existsSync } from 'node:fs';
import type { APIRequestContext, Locator, Page } from '@playwright/test';
import { signInThroughApi, signInToCabinet } from './harness/cabinetSession';
import { expect, test } from './harness/fixtures';
import { serverBinary, startLocalServer, type RunningServer } from './harness/localServer';

// Creating tickets through the form: its page, the global dialog and the fix of a refused ticket,
// against a local Service API of its own. Server and browser clocks stand at 16 December 2026,
// 12:30 in Moscow, the demo company's zone and the browser's.

const now = '2026-12-16T09:30:00Z';
const dispatcher = 'dispatcher@demo.velmo.test';
const admin = 'admin@demo.velmo.test';

interface ApiTicket {
  id: string;
  shortId: string;
  description: string;
  objectId: string | null;
  liftId: string | null;
  ticketType: string;
  eventTime: string | null;
  assignedMechanicName: string | null;
  creatorName: string | null;
}

interface ApiObject {
  id: string;
  title: string;
}

interface ApiLift {
  id: string;
  location: string | null;
  modelName: string | null;
  factoryNumber: string | null;
  registrationNumber: string | null;
}

const unique = (what: string) =>
  `${what} ${Date.now().toString(36)}${Math.random().toString(36).slice(2, 6)}`;

test.use({ timezoneId: 'Europe/Moscow' });

test.describe('ticket creation', () => {
  test.skip(!existsSync(serverBinary), 'needs the local Service API (build/bin/velmo-server)');

  let server: RunningServer;
  let base: string;
  let object: ApiObject;
  let lift: ApiLift;
  const tokens = new Map<string, string>();

  test.beforeAll(async ({ request }) => {
    server = await startLocalServer(['--test-control', '--clock', now]);
    base = server.baseUrl;
    for (const candidate of (await (await call(request, admin, 'GET', '/objects')).json()) as ApiObject[]) {
      const lifts = (await (
        await call(request, admin, 'GET', `/objects/${candidate.id}/lifts`)
      ).json()) as ApiLift[];
      if (lifts.length > 0) {
        object = candidate;
        lift = lifts[0];
        break;
      }
    }
    expect(lift).toBeDefined();
  });

  test.afterAll(async () => {
    await server?.stop();
  });

  async function call(
    request: APIRequestContext,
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
      headers: { Authorization: `Bearer ${token}`, 'Idempotency-Key': crypto.randomUUID() },
      data,
    });
  }

  async function stored(request: APIRequestContext, description: string): Promise<ApiTicket[]> {
    const res = await call(request, admin, 'GET', '/tickets?limit=200');
    expect(res.ok(), await res.text()).toBe(true);
    return ((await res.json()) as { items: ApiTicket[] }).items.filter((t) => t.description === description);
  }

  async function open(page: Page, path: string) {
    await page.clock.setFixedTime(new Date(now));
    await signInToCabinet(page, base, dispatcher);
    await page.goto(`${base}${path}`);
  }

  /** The option of a select; the list opens outside the form. */
  async function choose(scope: Locator, label: string, option: string | RegExp) {
    await scope.getByRole('combobox', { name: label }).click();
    await scope
      .page()
      .getByRole('option', { name: option, exact: typeof option === 'string' })
      .click();
  }

  const liftLabel = (l: ApiLift) =>
    `${l.location || l.modelName || 'Лифт'}${l.factoryNumber || l.registrationNumber ? ` №${l.factoryNumber || l.registrationNumber}` : ''}`;

  /** Object, kind and description; the lift's choice waits for its list. */
  async function fill(form: Locator, kind: string, description: string, withLift?: ApiLift) {
    await choose(form, 'Объект', object.title);
    if (withLift) await choose(form, 'Лифт', liftLabel(withLift));
    await form.getByRole('radio', { name: kind, exact: true }).check();
    await form.getByLabel('Описание').fill(description);
  }

  const ticketCard = (page: Page, description: string) =>
    page.locator('[data-ticket-id]').filter({ hasText: description });

  /** POSTs of new tickets wait until released, so the sending state can be seen. */
  async function holdCreations(page: Page) {
    let release!: () => void;
    const released = new Promise<void>((resolve) => (release = resolve));
    await page.route('**/api/v1/tickets', async (route) => {
      if (route.request().method() === 'POST') await released;
      await route.continue();
    });
    return release;
  }

  function countCreations(page: Page) {
    const posts: string[] = [];
    page.on('request', (r) => {
      if (r.method() === 'POST' && new URL(r.url()).pathname === '/api/v1/tickets') posts.push(r.url());
    });
    return posts;
  }

  test('the page creates a ticket with lift, time and mechanic and returns to the list, "Отправка…" then its number', async ({
    page,
    request,
  }) => {
    await open(page, '/cabinet/tickets/create/');
    await expect(page).toHaveTitle('Новая заявка — Кабинет');
    const form = page.getByRole('form', { name: 'Новая заявка' });
    const description = unique('Застряли между 3 и 4 этажом');
    await fill(form, 'Застревание', description, lift);
    await expect(form.getByText('В кабине люди.')).toBeVisible();
    await form.getByRole('button', { name: '15 мин назад' }).click();
    await expect(form.getByLabel('Дата и время события')).toHaveValue('16.12.2026 12:15');
    await choose(form, 'Механик', 'Сергей Петров');

    const release = await holdCreations(page);
    await form.getByRole('button', { name: 'Создать заявку' }).click();
    await expect(page).toHaveURL(`${base}/cabinet/tickets/`);
    await expect(ticketCard(page, description)).toContainText('Отправка…');
    release();

    await expect.poll(async () => (await stored(request, description)).length).toBe(1);
    const [ticket] = await stored(request, description);
    await expect(ticketCard(page, description)).toContainText(`№ ${ticket.shortId}`);
    expect(ticket).toMatchObject({
      objectId: object.id,
      liftId: lift.id,
      ticketType: 'stuck',
      eventTime: '2026-12-16T09:15:00.000Z',
      assignedMechanicName: 'Сергей Петров',
      creatorName: 'Марина Ковалева',
    });
  });

  test('submitting checks what is missing and a time in the future, and sends nothing', async ({ page }) => {
    await open(page, '/cabinet/tickets/create/');
    const posts = countCreations(page);
    const form = page.getByRole('form', { name: 'Новая заявка' });
    const submit = form.getByRole('button', { name: 'Создать заявку' });
    await submit.click();
    await expect(form.getByRole('alert')).toHaveText('Выберите объект и опишите неисправность.');

    await choose(form, 'Объект', object.title);
    await form.getByLabel('Описание').fill('Лифт стоит на первом этаже');
    await submit.click();
    await expect(form.getByRole('alert')).toHaveText('Выберите тип заявки');

    await form.getByRole('radio', { name: 'Лифт не работает', exact: true }).check();
    const time = form.getByLabel('Дата и время события');
    await time.fill('16.13.2026 12:00');
    await time.blur();
    await expect(form.getByText('Укажите дату и время события.')).toBeVisible();
    await time.fill('16.12.2026 12:31');
    await submit.click();
    await expect(form.getByRole('alert')).toHaveText(
      'Дата и время события должны быть не позже текущего момента.',
    );
    await expect(page).toHaveURL(`${base}/cabinet/tickets/create/`);
    expect(posts).toEqual([]);
  });

  test('the sidebar\'s quick button opens the dialog on another page; "Заявка ожидает отправки" opens the ticket', async ({
    page,
    request,
  }) => {
    await open(page, '/cabinet/');
    await page.getByTestId('cabinet-sidebar').getByRole('button', { name: 'Создать заявку' }).click();
    const dialog = page.getByRole('dialog', { name: 'Новая заявка' });
    const description = unique('Шум в шахте');
    await fill(dialog, 'Неисправность', description);
    await dialog.getByRole('button', { name: 'Создать заявку' }).click();
    await expect(dialog).toBeHidden();
    await expect(page.getByText('Заявка ожидает отправки', { exact: true })).toBeVisible();
    await expect.poll(async () => (await stored(request, description)).length).toBe(1);
    const [ticket] = await stored(request, description);
    expect(ticket.eventTime).toBeNull();

    await page.getByRole('button', { name: 'Открыть заявку' }).click();
    await expect(page).toHaveURL(`${base}/cabinet/tickets/view/?id=${ticket.id}`);

    // The search offers the same action, and the history beside it.
    await page.keyboard.press('Control+K');
    const search = page.getByRole('dialog', { name: 'Поиск по кабинету' });
    await search.getByRole('searchbox').fill('заяв');
    await expect(search.getByRole('button', { name: 'История заявок' })).toBeVisible();
    await search.getByRole('button', { name: 'Создать заявку' }).click();
    // Opened again: a fresh form.
    await expect(dialog.getByLabel('Описание')).toHaveValue('');
  });

  test('created offline from the list it waits as "Отправка…" and goes once the browser is online', async ({
    page,
    context,
    request,
  }) => {
    await open(page, '/cabinet/tickets/');
    await page.getByTestId('cabinet-sidebar').getByRole('button', { name: 'Создать заявку' }).click();
    const dialog = page.getByRole('dialog', { name: 'Новая заявка' });
    const description = unique('Не закрываются двери');
    await fill(dialog, 'Неисправность ДС', description, lift);
    await context.setOffline(true);
    await dialog.getByRole('button', { name: 'Создать заявку' }).click();
    await expect(dialog).toBeHidden();
    await expect(ticketCard(page, description)).toContainText('Отправка…');
    // On the list itself no notice is needed.
    await expect(page.getByText('Заявка ожидает отправки', { exact: true })).toHaveCount(0);
    const outbox = await page.evaluate(() =>
      Object.keys(localStorage).filter((k) => k.startsWith('velmo-tickets-outbox:')),
    );
    expect(outbox).toHaveLength(1);
    await page.waitForTimeout(2_500);
    await expect(ticketCard(page, description)).toContainText('Отправка…');

    await context.setOffline(false);
    await expect(ticketCard(page, description)).toContainText(/№ \d+/, { timeout: 15_000 });
    expect(await stored(request, description)).toHaveLength(1);
    await expect.poll(() => page.evaluate((key) => localStorage.getItem(key), outbox[0])).toBeNull();
  });

  test('a ticket refused for a lift removed meanwhile is fixed in "Исправить заявку" and sent under its id', async ({
    page,
    context,
    request,
  }) => {
    // A lift of its own, removed while the ticket waits offline.
    const number = `F-${Date.now().toString(36)}`;
    const added = await call(request, admin, 'POST', `/objects/${object.id}/lifts`, {
      lifts: [
        {
          location: 'Грузовой',
          modelName: null,
          factoryNumber: number,
          registrationNumber: null,
          kind: 'freight',
          stopsCount: 9,
          capacity: 1000,
        },
      ],
    });
    expect(added.status(), await added.text()).toBe(201);
    const [temporary] = (await added.json()) as ApiLift[];

    await open(page, '/cabinet/tickets/');
    await page.getByTestId('cabinet-sidebar').getByRole('button', { name: 'Создать заявку' }).click();
    const dialog = page.getByRole('dialog', { name: 'Новая заявка' });
    const description = unique('Грузовой стоит');
    await fill(dialog, 'Лифт не работает', description, temporary);
    await dialog.getByLabel('Дата и время события').fill('16.12.2026 12:00');
    await context.setOffline(true);
    await dialog.getByRole('button', { name: 'Создать заявку' }).click();
    await expect(ticketCard(page, description)).toContainText('Отправка…');
    expect((await call(request, admin, 'DELETE', `/lifts/${temporary.id}`)).status()).toBe(204);
    await context.setOffline(false);
    await expect(ticketCard(page, description)).toContainText('Не отправлена', { timeout: 15_000 });
    const id = await ticketCard(page, description).getAttribute('data-ticket-id');

    await ticketCard(page, description)
      .getByRole('button', { name: /^Исправить/ })
      .click();
    const fix = page.getByRole('dialog', { name: 'Исправить заявку' });
    await expect(fix.getByLabel('Описание')).toHaveValue(description);
    await expect(fix.getByLabel('Дата и время события')).toHaveValue('16.12.2026 12:00');
    await expect(fix.getByRole('radio', { name: 'Лифт не работает', exact: true })).toBeChecked();
    const resend = fix.getByRole('button', { name: 'Сохранить и отправить' });
    await resend.click();
    await expect(fix.getByRole('alert')).toHaveText(
      'Проверьте выбранный объект и дождитесь загрузки лифтов.',
    );
    await choose(fix, 'Лифт', 'Не указан');
    await resend.click();
    await expect(fix).toBeHidden();

    await expect.poll(async () => (await stored(request, description)).length).toBe(1);
    const [ticket] = await stored(request, description);
    expect(ticket).toMatchObject({ id, liftId: null, eventTime: '2026-12-16T09:00:00.000Z' });
    await expect(ticketCard(page, description)).toContainText(`№ ${ticket.shortId}`);
  });
});
