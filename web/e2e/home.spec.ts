import type { APIRequestContext, Page } from '@playwright/test';
import { openCabinet, signInThroughApi } from './harness/cabinetSession';
import { outboxFiles, waitForMail } from './harness/outbox';
import { expect, test } from './harness/fixtures';
import { useSuiteServer } from './harness/suiteServer';

// The cabinet home against a local Service API of its own, its data seeded at the server's clock:
// 16 December 2026, 12:30 in Moscow, the demo company's zone and the browser's.

const now = '2026-12-16T09:30:00Z';
const dispatcher = 'dispatcher@demo.velmo.test';
const admin = 'admin@demo.velmo.test';

interface ApiTicket {
  id: string;
  status: string;
  ticketType: string;
  createdAt: string;
  assignedMechanicName: string | null;
}

test.use({ timezoneId: 'Europe/Moscow' });

test.describe('cabinet home', () => {
  const suite = useSuiteServer(['--test-control', '--clock', now]);

  const tokens = new Map<string, string>();

  async function call(
    request: APIRequestContext,
    login: string,
    method: string,
    path: string,
    data?: unknown,
  ) {
    let token = tokens.get(login);
    if (!token) {
      token = (await signInThroughApi(request, suite.base, login)).access_token;
      tokens.set(login, token);
    }
    const res = await request.fetch(`${suite.base}/api/v1${path}`, {
      method,
      headers: { Authorization: `Bearer ${token}`, 'Idempotency-Key': crypto.randomUUID() },
      data,
    });
    expect(res.ok(), await res.text()).toBe(true);
    return res.json();
  }

  async function allTickets(request: APIRequestContext): Promise<ApiTicket[]> {
    const out: ApiTicket[] = [];
    let before: string | null = null;
    do {
      const page = (await call(
        request,
        admin,
        'GET',
        `/tickets?limit=200${before ? `&before=${encodeURIComponent(before)}` : ''}`,
      )) as { items: ApiTicket[]; nextCursor: string | null };
      out.push(...page.items);
      before = page.nextCursor;
    } while (before);
    return out;
  }

  const isOpen = (t: ApiTicket) => !['completed', 'archived', 'proposed'].includes(t.status);

  async function openHome(page: Page, login = dispatcher) {
    await openCabinet(page, suite.base, login, '/cabinet/', now);
    await expect(page).toHaveTitle('Главная. Кабинет');
  }

  const card = (page: Page, label: string) => page.locator(`[data-metric="${label}"]`);

  test('shows the dispatcher the seeded cards, the stuck ticket first, and a new stuck ticket live', async ({
    page,
    request,
  }) => {
    const tickets = await allTickets(request);
    const open = tickets.filter(isOpen);
    const waiting = open.filter((t) => t.status === 'new' && !(t.assignedMechanicName ?? '').trim());
    const newestStuck = open
      .filter((t) => t.ticketType === 'stuck' && t.status === 'new')
      .sort((a, b) => b.createdAt.localeCompare(a.createdAt))[0];
    expect(newestStuck).toBeDefined();

    await openHome(page);
    await expect(page.getByRole('heading', { name: 'Добрый день' })).toBeVisible();
    await expect(page.getByText('Среда, 16 декабря')).toBeVisible();
    await expect(card(page, 'Открытые заявки')).toContainText(String(open.length));
    await expect(card(page, 'Ждут механика')).toContainText(String(waiting.length));
    await expect(card(page, 'Без заявок об остановке')).toContainText(/из \d+/);
    // The seed closes tickets every day, so the week has a median.
    await expect(card(page, 'Время закрытия')).not.toContainText('За неделю выполненных заявок нет');

    const attention = page.getByRole('region', { name: 'Требуют внимания' });
    await expect(attention.getByRole('button', { name: `Все · ${open.length}` })).toBeVisible();
    await expect(attention.locator('[data-ticket-id]').first()).toHaveAttribute(
      'data-ticket-id',
      newestStuck.id,
    );
    await expect(attention.locator('[data-ticket-id]')).toHaveCount(4);
    await expect(attention.getByRole('link', { name: 'Открыть все заявки' })).toBeVisible();

    // Another session reports people stuck; the card follows without a reload.
    const objects = (await call(request, admin, 'GET', '/objects')) as { id: string; title: string }[];
    await call(request, admin, 'POST', '/tickets', {
      objectId: objects[0].id,
      objectName: objects[0].title,
      ticketType: 'stuck',
      description: 'Застревание, проверка главной',
    });
    await expect(card(page, 'Открытые заявки')).toContainText(String(open.length + 1), { timeout: 20_000 });
    await expect(attention.locator('[data-ticket-id]').first()).toContainText(
      'Застревание, проверка главной',
    );
  });

  test('a blocked sync after a first load keeps the blocks, marked as not updated', async ({
    page,
    request,
  }) => {
    await openHome(page);
    const attention = page.getByRole('region', { name: 'Требуют внимания' });
    await expect(attention.locator('[data-ticket-id]')).toHaveCount(4);
    await page.route('**/api/v1/tickets/sync**', (route) => route.abort());
    // A colleague's change makes the store sync, which now fails.
    const objects = (await call(request, admin, 'GET', '/objects')) as { id: string; title: string }[];
    await call(request, admin, 'POST', '/tickets', {
      objectId: objects[0].id,
      ticketType: 'intercom',
      description: 'Связь не работает, проверка главной',
    });
    await expect(attention.getByText('Данные не обновлены')).toBeVisible({ timeout: 25_000 });
    await expect(attention.locator('[data-ticket-id]')).toHaveCount(4);
    await expect(page.getByRole('region', { name: 'Механики' })).toBeVisible();
    await expect(card(page, 'Открытые заявки')).toBeVisible();

    await page.unroute('**/api/v1/tickets/sync**');
    await attention.getByRole('button', { name: 'Повторить' }).click();
    await expect(attention.getByText('Данные не обновлены')).toHaveCount(0, { timeout: 15_000 });
  });

  test('draws the chart over 7, 14 and 30 days, and the period before dashed', async ({ page }) => {
    await openHome(page);
    const chart = page.getByRole('region', { name: 'Заявки за период' });
    const created = chart.locator('[data-series="Созданы"]');
    await expect(created).toHaveAttribute('data-points', '14');
    await chart.getByRole('button', { name: '7 дней' }).click();
    await expect(created).toHaveAttribute('data-points', '7');
    await chart.getByRole('button', { name: '30 дней' }).click();
    await expect(created).toHaveAttribute('data-points', '30');
    await expect(chart.locator('[data-series="Созданы ранее"]')).toHaveCount(0);

    await chart.getByRole('button', { name: 'Сравнить' }).click();
    const earlier = chart.locator('[data-series="Созданы ранее"]');
    await expect(earlier).toHaveAttribute('stroke-dasharray', '4 4');
    await expect(earlier).toHaveAttribute('data-points', '30');
    await expect(chart.locator('[data-series="Закрыты ранее"]')).toHaveCount(1);
    await expect(chart.getByText(/Пунктиром: /)).toBeVisible();
  });

  test("opens a mechanic's closings by day and 4-hour interval", async ({ page }) => {
    await openHome(page);
    const mechanics = page.getByRole('region', { name: 'Механики' });
    await expect(mechanics.getByText('Сергей Петров')).toBeVisible();
    const closed = mechanics.getByRole('button', { name: /Закрыто: \d+, Сергей Петров/ });
    const shown = (await closed.innerText()).trim();
    expect(Number(shown)).toBeGreaterThan(0);
    await closed.click();
    const dialog = page.getByRole('dialog', { name: 'Сергей Петров' });
    await expect(dialog.getByText('Закрытые заявки за 7 дней. Интервалы по 4 часа.')).toBeVisible();
    await expect(dialog.getByRole('columnheader', { name: '20–24' })).toBeVisible();
    await expect(dialog.locator('tbody tr')).toHaveCount(7);
    // The table's total is the count the row showed.
    await expect(dialog.locator('tfoot td').last()).toHaveText(shown);
  });

  test('opens the create-ticket dialog from the home page', async ({ page }) => {
    await openHome(page);
    await page.getByRole('main').getByRole('button', { name: 'Создать заявку' }).click();
    const dialog = page.getByRole('dialog', { name: 'Новая заявка' });
    await expect(dialog).toBeVisible();
    await expect(dialog.getByLabel('Описание')).toBeVisible();
  });

  test('a newly connected company lands on the launch view only', async ({ page }) => {
    const email = 'launch@mail.velmo.test';
    await page.goto(`${suite.base}/login/`);
    await page.getByRole('button', { name: 'Регистрация' }).click();
    await page.getByRole('radio', { name: /Подключить компанию/ }).check();
    await page.getByRole('button', { name: 'Продолжить регистрацию' }).click();
    const seen = outboxFiles(suite.server.dataDir);
    await page.getByLabel('Имя и фамилия').fill('Олег Гусев');
    await page.getByLabel('Почта').fill(email);
    await page.getByLabel('Пароль', { exact: true }).fill('лифты-2026');
    await page.getByRole('button', { name: 'Получить код' }).click();
    const code = /\b(\d{6})\b/.exec((await waitForMail(suite.server.dataDir, email, seen)).text)?.[1];
    await page.getByLabel('Цифра 1 из 6').click();
    await page.keyboard.type(code ?? '');
    await page.getByLabel('ИНН организации или ИП').fill('7714000017');
    await expect(page.getByText('Реквизиты заполнены. Проверьте данные.')).toBeVisible();
    await page.getByRole('button', { name: 'Создать компанию' }).click();

    await expect(page).toHaveURL(`${suite.base}/cabinet/`);
    await expect(page.getByRole('heading', { name: 'Запуск компании' })).toBeVisible();
    await expect(page.getByText('Подготовка компании к работе на объектах')).toBeVisible();
    const launch = page.getByRole('region', { name: 'Запуск компании' });
    await expect(launch.getByText(/Готово \d+ из \d+ обязательных шагов/)).toBeVisible();
    await expect(launch.getByRole('link', { name: /Объекты и лифты/ })).toHaveAttribute(
      'href',
      /\/cabinet\/onboarding\/#/,
    );
    await expect(page.getByRole('main').getByRole('button', { name: 'Создать заявку' })).toHaveCount(0);
    await expect(page.getByRole('region', { name: 'Требуют внимания' })).toHaveCount(0);
  });
});
