import { cpSync, existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { APIRequestContext, BrowserContext, Page } from '@playwright/test';
import type { TicketPayload } from '../cabinet/service/tickets/ticketRecord';
import { signInThroughApi, signInToCabinet } from './harness/cabinetSession';
import { expect, test } from './harness/fixtures';
import { startLossyProxy, type LossyProxy } from './harness/lossyProxy';
import { serverBinary, startLocalServer, webExport, type RunningServer } from './harness/localServer';
import { buildProbe } from './harness/probeBuild';

// Tickets through the cabinet's list and the real outbox, against a local Service API of its own (the
// tests create and delete tickets). A test-only page beside the cabinet, on the same origin and storage,
// creates tickets the way the creation form will; the cabinet's tab shows them.

const dispatcher = 'dispatcher@demo.velmo.test';
const admin = 'admin@demo.velmo.test';
const mechanic1 = 'mechanic1@demo.velmo.test';
const mechanic2 = 'mechanic2@demo.velmo.test';
const otherCompany = 'admin@podem.velmo.test';
const demoPassword = 'velmo-demo';

interface ApiTicket {
  id: string;
  shortId: string;
  description: string;
  status: string;
}

/** The active section's count: every listed ticket but the archived ones. */
const activeCount = (tickets: ApiTicket[]) => tickets.filter((t) => t.status !== 'archived').length;
const activeTab = (page: Page) =>
  page.getByRole('tablist', { name: 'Разделы заявок' }).getByRole('tab', { name: /^Активные/ });

const number = (card: ReturnType<Page['locator']>) => card.getByTestId('ticket-number');
const card = (page: Page, id: string) => page.locator(`[data-ticket-id="${id}"]`);
const unique = (what: string) =>
  `${what} ${Date.now().toString(36)}${Math.random().toString(36).slice(2, 6)}`;

test.describe('tickets: store, outbox and sync', () => {
  test.skip(!existsSync(serverBinary), 'needs the local Service API (build/bin/velmo-server)');
  // Back-off waits of a few seconds are part of several tests; a busy machine stretches them.
  test.describe.configure({ timeout: 60_000 });

  let server: RunningServer;
  let webDir: string;
  let base: string;
  let objectId: string;
  const tokens = new Map<string, { token: string; userId: string; company: string }>();

  test.beforeAll(async ({ request }) => {
    test.setTimeout(180_000);
    webDir = mkdtempSync(join(tmpdir(), 'velmo-tickets-web-'));
    cpSync(webExport, webDir, { recursive: true });
    await buildProbe('ticketProbe', { base: '/ticket-probe/', outDir: join(webDir, 'ticket-probe') });
    server = await startLocalServer([], webDir);
    base = server.baseUrl;
    const objects = (await (await call(request, admin, 'GET', '/objects')).json()) as { id: string }[];
    objectId = objects[0].id;
  });

  test.afterAll(async () => {
    await server?.stop();
    if (webDir) rmSync(webDir, { recursive: true, force: true });
  });

  async function account(request: APIRequestContext, login: string) {
    let known = tokens.get(login);
    if (!known) {
      const result = await signInThroughApi(request, base, login);
      known = { token: result.access_token, userId: String(result.user.id), company: String(result.company) };
      tokens.set(login, known);
    }
    return known;
  }

  async function call(
    request: APIRequestContext,
    login: string,
    method: string,
    path: string,
    data?: unknown,
  ) {
    const { token } = await account(request, login);
    return request.fetch(`${base}/api/v1${path}`, {
      method,
      headers: { Authorization: `Bearer ${token}` },
      data,
    });
  }

  /** Every ticket the person sees, through the paged list. */
  async function listOf(request: APIRequestContext, login: string): Promise<ApiTicket[]> {
    const all: ApiTicket[] = [];
    let before = '2999-01-01T00:00:00Z';
    for (;;) {
      const res = await call(
        request,
        login,
        'GET',
        `/tickets?limit=200&before=${encodeURIComponent(before)}`,
      );
      expect(res.ok(), await res.text()).toBe(true);
      const page = (await res.json()) as { items: ApiTicket[]; nextCursor: string | null };
      all.push(...page.items);
      if (!page.nextCursor) return all;
      before = page.nextCursor;
    }
  }

  const withDescription = async (request: APIRequestContext, description: string) =>
    (await listOf(request, admin)).filter((t) => t.description === description);

  const payload = (description: string): TicketPayload => ({
    objectId,
    description,
    ticketType: 'stopped',
  });

  async function outboxKey(request: APIRequestContext, login: string) {
    const { userId, company } = await account(request, login);
    return `velmo-tickets-outbox:${userId}:${company}`;
  }

  /** The cabinet's tickets list, signed in as `login` through `origin` (the server or a proxy). */
  async function openCabinet(page: Page, login: string, origin = base) {
    await signInToCabinet(page, origin, login);
    await page.goto(`${origin}/cabinet/tickets/`);
    await expect(page.getByTestId('ticket-card').first()).toBeVisible();
  }

  /** The test page that creates tickets, in another tab of the same browser profile. */
  async function openProbe(context: BrowserContext, origin = base, start = true) {
    const probe = await context.newPage();
    await probe.goto(`${origin}/ticket-probe/`);
    await probe.locator('body[data-ready="1"]').waitFor({ state: 'attached' });
    if (start) await probe.evaluate(() => window.ticketProbe.start());
    return probe;
  }

  const create = (probe: Page, payloads: TicketPayload[]) =>
    probe.evaluate((list) => window.ticketProbe.create(list), payloads);

  test('a ticket created offline waits as "Отправка…" and is stored once when the browser is online again', async ({
    page,
    context,
    request,
  }) => {
    await openCabinet(page, dispatcher);
    const probe = await openProbe(context);
    const description = unique('Офлайн');
    await context.setOffline(true);
    const [id] = await create(probe, [payload(description)]);

    // The cabinet's tab picks the new entry up from the shared storage.
    await expect(number(card(page, id))).toHaveText('Отправка…');
    const key = await outboxKey(request, dispatcher);
    const stored = await page.evaluate((k) => JSON.parse(localStorage.getItem(k) ?? '[]'), key);
    expect(stored).toMatchObject([{ id, payload: { description } }]);
    await page.waitForTimeout(2_500);
    await expect(number(card(page, id))).toHaveText('Отправка…');

    await context.setOffline(false);
    await expect(number(card(page, id))).toHaveText(/^№ \d+$/, { timeout: 15_000 });
    await expect.poll(() => page.evaluate((k) => localStorage.getItem(k), key)).toBeNull();
    // Both tabs had it queued; the id made the second send a repeat.
    const found = await withDescription(request, description);
    expect(found.map((t) => t.id)).toEqual([id]);
  });

  test('a creation whose answer is lost is sent again and stored once', async ({
    page,
    context,
    request,
  }) => {
    let drops = 1;
    const proxy = await startLossyProxy(
      base,
      (method, path) => method === 'POST' && path === '/api/v1/tickets' && drops-- > 0,
    );
    try {
      await signInToCabinet(page, proxy.baseUrl, dispatcher);
      // The store is not started here, so only the outbox's own resend can settle the entry.
      const probe = await openProbe(context, proxy.baseUrl, false);
      const description = unique('Потерянный ответ');
      const [id] = await create(probe, [payload(description)]);
      await expect
        .poll(() => probe.evaluate(() => window.ticketProbe.ticketOutbox.entries().length), {
          timeout: 15_000,
        })
        .toBe(0);
      expect(proxy.dropped).toEqual(['POST /api/v1/tickets']);
      expect(proxy.seen.filter((line) => line === 'POST /api/v1/tickets')).toHaveLength(2);
      const confirmed = await probe.evaluate(
        (ticketId) => window.ticketProbe.ticketStore.getState().list.find((t) => t.id === ticketId),
        id,
      );
      expect(confirmed?.shortId).toMatch(/^\d+$/);
      expect((await withDescription(request, description)).map((t) => t.id)).toEqual([id]);
    } finally {
      await proxy.stop();
    }
  });

  test('three 503 answers leave it "Не отправлена"; "Повторить" stores it once', async ({
    page,
    context,
    request,
  }) => {
    let refusing = true;
    const proxy = await startLossyProxy(
      base,
      () => false,
      (method, path) => (refusing && method === 'POST' && path === '/api/v1/tickets' ? 503 : undefined),
    );
    try {
      // One tab sends, so the answers it counts are exactly the proxy's (a second tab may send too).
      await signInToCabinet(page, proxy.baseUrl, dispatcher);
      const probe = await openProbe(context, proxy.baseUrl);
      const description = unique('Три отказа');
      const [id] = await create(probe, [payload(description)]);
      await expect
        .poll(
          () => probe.evaluate((ticketId) => window.ticketProbe.ticketOutbox.entry(ticketId)?.state, id),
          {
            timeout: 15_000,
          },
        )
        .toBe('failed');
      expect(proxy.refused).toEqual(Array(3).fill('POST /api/v1/tickets'));

      // The cabinet opened now finds it failed in the stored outbox.
      await page.goto(`${proxy.baseUrl}/cabinet/tickets/`);
      await expect(number(card(page, id))).toHaveText('Не отправлена');
      await expect(card(page, id).getByRole('alert')).toHaveText('Ошибка запроса (503)');
      await expect(card(page, id).getByRole('button', { name: 'Исправить' })).toHaveCount(0);

      refusing = false;
      await card(page, id).getByRole('button', { name: 'Повторить' }).click();
      await expect(number(card(page, id))).toHaveText(/^№ \d+$/);
      expect((await withDescription(request, description)).map((t) => t.id)).toEqual([id]);
    } finally {
      await proxy.stop();
    }
  });

  test('a creation the server refuses for its content is fixed and goes through', async ({
    page,
    context,
    request,
  }) => {
    await openCabinet(page, dispatcher);
    const probe = await openProbe(context);
    const [id] = await create(probe, [payload('   ')]);
    await expect(number(card(page, id))).toHaveText('Не отправлена');
    await expect(card(page, id).getByRole('alert')).toHaveText('Выберите объект и опишите неисправность.');

    const description = unique('Исправленная');
    await card(page, id).getByRole('button', { name: 'Исправить' }).click();
    const dialog = page.getByRole('dialog', { name: 'Исправить заявку' });
    await dialog.getByLabel('Описание').fill(description);
    await dialog.getByRole('button', { name: 'Сохранить и отправить' }).click();
    await expect(number(card(page, id))).toHaveText(/^№ \d+$/);
    await expect(card(page, id)).toContainText(description);
    expect((await withDescription(request, description)).map((t) => t.id)).toEqual([id]);
  });

  test("another user's creation and deletion appear without a reload", async ({ page, request }) => {
    await openCabinet(page, dispatcher);
    await page.evaluate(() => ((window as { sameLoad?: boolean }).sameLoad = true));
    const description = unique('От администратора');
    const created = await call(request, admin, 'POST', '/tickets', {
      ...payload(description),
      ticketType: 'stuck',
    });
    expect(created.status(), await created.text()).toBe(201);
    const ticket = (await created.json()) as ApiTicket;
    await expect(number(card(page, ticket.id))).toHaveText(`№ ${ticket.shortId}`);
    await expect(card(page, ticket.id)).toContainText('Застревание');

    const removed = await call(request, admin, 'DELETE', `/tickets/${ticket.id}`);
    expect(removed.status()).toBe(204);
    await expect(card(page, ticket.id)).toHaveCount(0);
    expect(await page.evaluate(() => (window as { sameLoad?: boolean }).sameLoad)).toBe(true);
  });

  test('with the sync blocked a reload still shows the cached list and "Не удалось обновить список."', async ({
    page,
    request,
  }) => {
    await openCabinet(page, dispatcher);
    const listed = await listOf(request, dispatcher);
    const visible = listed.length;
    await expect(activeTab(page)).toHaveText(`Активные${activeCount(listed)}`);
    const { userId, company } = await account(request, dispatcher);
    // The list is written to the cache after a few quiet seconds.
    await expect
      .poll(() => page.evaluate(readCacheEntry, `${userId}:${company}|tickets`), {
        timeout: 10_000,
      })
      .toBe(visible);

    await page.route('**/api/v1/tickets/sync**', (route) => route.abort());
    await page.reload();
    await expect(page.getByText('Не удалось обновить список.')).toBeVisible();
    await expect(activeTab(page)).toHaveText(`Активные${activeCount(listed)}`);
    await expect(page.getByTestId('ticket-card').first()).toBeVisible();
  });

  test("an account switch shows only that account's list and outbox", async ({ page, context, request }) => {
    await openCabinet(page, dispatcher);
    const probe = await openProbe(context);
    // A refused creation stays in the dispatcher's outbox.
    const [unsent] = await create(probe, [payload('   ')]);
    await expect(number(card(page, unsent))).toHaveText('Не отправлена');

    const status = await probe.evaluate(
      ([login, password]) => window.ticketProbe.sessionStore.login(login, password),
      [otherCompany, demoPassword],
    );
    expect(status).toBe('ok');
    await page.reload();
    const theirs = await listOf(request, otherCompany);
    expect(theirs.length).toBeGreaterThan(0);
    // The small company has nothing active: its tickets are in the history.
    await expect(page.getByText('Активных заявок пока нет')).toBeVisible();
    await page.getByRole('tab', { name: 'История' }).click();
    await expect(page.getByTestId('ticket-card')).toHaveCount(theirs.length);
    for (const ticket of theirs)
      await expect(number(card(page, ticket.id))).toHaveText(`№ ${ticket.shortId}`);
    await expect(page.getByText('Не отправлена')).toHaveCount(0);
    const them = await account(request, otherCompany);
    const theirEntry = `${them.userId}:${them.company}|tickets`;
    await expect
      .poll(() => page.evaluate(readCacheEntry, theirEntry), { timeout: 10_000 })
      .toBe(theirs.length);

    const own = await account(request, dispatcher);
    await probe.evaluate(
      (id) => window.ticketProbe.sessionStore.setActive(id),
      `${own.userId}:${own.company}`,
    );
    await page.goto(`${base}/cabinet/tickets/`);
    await expect(number(card(page, unsent))).toHaveText('Не отправлена');
    await expect(activeTab(page)).toHaveText(`Активные${activeCount(await listOf(request, dispatcher)) + 1}`);
    await card(page, unsent).getByRole('button', { name: 'Удалить' }).click();
    await expect(card(page, unsent)).toHaveCount(0);

    // Signing the other account out deletes what was cached for it.
    await probe.evaluate(
      (id) => window.ticketProbe.sessionStore.removeAccount(id),
      `${them.userId}:${them.company}`,
    );
    await expect.poll(() => page.evaluate(readCacheEntry, theirEntry)).toBeUndefined();
  });

  test('a ticket reassigned away from mechanic1 leaves his list', async ({ page, request }) => {
    const mine = await account(request, mechanic1);
    const other = await account(request, mechanic2);
    await openCabinet(page, mechanic1);
    const created = await call(request, admin, 'POST', '/tickets', {
      ...payload(unique('Для Петрова')),
      assignedMechanicId: mine.userId,
    });
    expect(created.status(), await created.text()).toBe(201);
    const ticket = (await created.json()) as ApiTicket;
    await expect(number(card(page, ticket.id))).toHaveText(`№ ${ticket.shortId}`);

    const moved = await call(request, admin, 'PATCH', `/tickets/${ticket.id}`, {
      assignedMechanicId: other.userId,
    });
    expect(moved.ok(), await moved.text()).toBe(true);
    await expect(card(page, ticket.id)).toHaveCount(0);
    expect((await listOf(request, mechanic1)).some((t) => t.id === ticket.id)).toBe(false);
  });

  test('1,000 tickets created offline reach the server exactly once through a proxy that loses 30% of answers', async ({
    page,
    context,
    request,
  }) => {
    test.setTimeout(300_000);
    // A fixed sequence, so a failure can be replayed.
    let seed = 21;
    const random = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31;
    const proxy: LossyProxy = await startLossyProxy(
      base,
      (method, path) => method === 'POST' && path === '/api/v1/tickets' && random() < 0.3,
    );
    try {
      await signInToCabinet(page, proxy.baseUrl, dispatcher);
      const probe = await openProbe(context, proxy.baseUrl);
      const before = (await listOf(request, admin)).length;
      const run = unique('Надежность');
      const payloads = Array.from({ length: 1000 }, (_, i) => payload(`${run} #${i}`));

      await context.setOffline(true);
      const ids = await create(probe, payloads);
      expect(new Set(ids).size).toBe(1000);
      expect(await probe.evaluate(() => window.ticketProbe.ticketOutbox.entries().length)).toBe(1000);
      await context.setOffline(false);

      // Each "online" flushes what waits in the back-off; the back-off alone would take minutes.
      await expect
        .poll(
          async () =>
            probe.evaluate(() => {
              window.dispatchEvent(new Event('online'));
              return window.ticketProbe.ticketOutbox.entries().length;
            }),
          { timeout: 240_000, intervals: [2_000] },
        )
        .toBe(0);

      const all = await listOf(request, admin);
      const ours = all.filter((t) => t.description.startsWith(`${run} #`));
      expect(ours).toHaveLength(1000);
      expect(new Set(ours.map((t) => t.description)).size).toBe(1000);
      expect(new Set(ours.map((t) => t.id))).toEqual(new Set(ids));
      expect(all).toHaveLength(before + 1000);
      expect(proxy.dropped.length).toBeGreaterThan(200);
      console.log(
        `reliability: ${proxy.seen.filter((l) => l === 'POST /api/v1/tickets').length} POSTs, ` +
          `${proxy.dropped.length} answers lost`,
      );
    } finally {
      await proxy.stop();
    }
  });
});

/** Runs in the page: how many tickets the account's cache entry holds (undefined when none). */
async function readCacheEntry(key: string): Promise<number | undefined> {
  return new Promise((resolve) => {
    const open = indexedDB.open('velmo-tickets-cache');
    open.onerror = () => resolve(undefined);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('entries')) {
        db.close();
        resolve(undefined);
        return;
      }
      const get = db.transaction('entries').objectStore('entries').get(key);
      get.onsuccess = () => {
        db.close();
        resolve((get.result as { list?: unknown[] } | undefined)?.list?.length);
      };
      get.onerror = () => resolve(undefined);
    };
  });
}
