import type { APIRequestContext, Page } from '@playwright/test';
import { openCabinet } from './harness/cabinetSession';
import { expect as baseExpect, test } from './harness/fixtures';
import { useSuiteServer } from './harness/suiteServer';

// The work actions of a ticket's details against a local Service API of its own: the report with a
// photo, closing with its checks, holding and resuming, the repair, the editor (and a stale one) and
// deleting. Server and browser clocks stand at 16 December 2026, 12:30 in Moscow.

const now = '2026-12-16T09:30:00Z';
const dispatcher = 'dispatcher@demo.velmo.test';
const admin = 'admin@demo.velmo.test';
const mechanic1 = 'mechanic1@demo.velmo.test';

interface ApiTicket {
  id: string;
  shortId: string;
  status: string;
  ticketType: string;
  description: string;
  updatedAt: string;
  assignedMechanicId: string | null;
  completionReport?: string | null;
  completionReportMediaUrls: string[];
}

// A 1×1 PNG.
const photo = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
  'base64',
);

// The machine running the suite may be busy; screens get longer than the default to appear.
const expect = baseExpect.configure({ timeout: 15_000 });

const unique = (what: string) =>
  `${what} ${Date.now().toString(36)}${Math.random().toString(36).slice(2, 6)}`;

test.use({ timezoneId: 'Europe/Moscow' });

test.describe('ticket actions', () => {
  const suite = useSuiteServer(['--test-control', '--clock', now]);
  const { person, call } = suite;
  // Each test walks several screens and dialogs; a busy machine needs more than the default.
  test.describe.configure({ timeout: 90_000 });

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

  async function patch(request: APIRequestContext, login: string, id: string, body: unknown) {
    const res = await call(request, login, 'PATCH', `/tickets/${id}`, body);
    expect(res.ok(), await res.text()).toBe(true);
    return (await res.json()) as ApiTicket;
  }

  /** A dispatcher's ticket assigned to mechanic1, in work unless `status` says otherwise. */
  async function made(
    request: APIRequestContext,
    options: { kind?: string; eventTime?: string; status?: string | null } = {},
  ): Promise<ApiTicket> {
    const res = await call(request, dispatcher, 'POST', '/tickets', {
      objectId,
      description: unique('Не закрываются двери'),
      ticketType: options.kind ?? 'emergency',
      eventTime: options.eventTime,
      assignedMechanicId: (await person(request, mechanic1)).id,
    });
    expect(res.status(), await res.text()).toBe(201);
    const ticket = (await res.json()) as ApiTicket;
    const status = options.status === undefined ? 'in_progress' : options.status;
    return status ? patch(request, dispatcher, ticket.id, { status }) : ticket;
  }

  async function open(page: Page, login: string, id: string) {
    await openCabinet(page, suite.base, login, `/cabinet/tickets/view/?id=${id}`, now);
    await expect(page.getByTestId('ticket-details')).toBeVisible();
  }

  const screen = (page: Page) => page.getByTestId('ticket-details');
  const result = (page: Page, text: string) => screen(page).getByRole('status').filter({ hasText: text });
  const failure = (page: Page, text: string) => screen(page).getByRole('alert').filter({ hasText: text });
  const composer = (page: Page) => screen(page).getByRole('region', { name: 'Запись в отчет' });

  test('a report entry with text and a photo stays after a reload', async ({ page, request }) => {
    const ticket = await made(request);
    await open(page, mechanic1, ticket.id);

    const box = composer(page);
    await box.getByRole('textbox', { name: 'Отчет о работе' }).fill('Заменен ролик двери');
    await box.getByRole('button', { name: 'Вложения' }).click();
    const dialog = page.getByRole('dialog', { name: 'Вложения' });
    await expect(dialog.getByText('Перетащите сюда или выберите на устройстве')).toBeVisible();
    await dialog
      .getByLabel('Файлы вложений')
      .setInputFiles({ name: 'door.png', mimeType: 'image/png', buffer: photo });
    await dialog.getByRole('button', { name: 'Прикрепить · 1' }).click();
    await expect(box.getByRole('list', { name: 'Вложения отчета' })).toContainText('door.png');
    await box.getByRole('button', { name: 'Отправить' }).click();
    await expect(result(page, 'Запись добавлена в отчет')).toBeVisible();
    await expect(box.getByRole('textbox', { name: 'Отчет о работе' })).toHaveValue('');

    const stored = await read(request, ticket.id);
    expect(stored.completionReport).toBe('Заменен ролик двери');
    expect(stored.completionReportMediaUrls).toHaveLength(1);

    await page.reload();
    await expect(screen(page).getByText('Заменен ролик двери')).toBeVisible();
    await expect(screen(page).getByRole('img', { name: 'Вложение отчета 1' })).toBeVisible();

    // A second entry only adds to the report: the mechanic may not rewrite it.
    await box.getByRole('textbox', { name: 'Отчет о работе' }).fill('Смазаны направляющие');
    await box.getByRole('button', { name: 'Отправить' }).click();
    await expect(result(page, 'Запись добавлена в отчет')).toBeVisible();
    const again = await read(request, ticket.id);
    expect(again.completionReport).toBe('Заменен ролик двери\n\nСмазаны направляющие');
    expect(again.completionReportMediaUrls).toEqual(stored.completionReportMediaUrls);
  });

  test('attachments alone are added to the report; a large one goes in resumable parts', async ({
    page,
    request,
  }) => {
    const ticket = await made(request);
    await open(page, mechanic1, ticket.id);
    await page.evaluate(() => localStorage.setItem('velmo-chat-parts', '1'));

    const box = composer(page);
    await box.getByRole('button', { name: 'Вложения' }).click();
    const dialog = page.getByRole('dialog', { name: 'Вложения' });
    const large = Buffer.alloc(6 * 1024 * 1024, 7);
    await dialog
      .getByLabel('Файлы вложений')
      .setInputFiles({ name: 'scan.pdf', mimeType: 'application/pdf', buffer: large });
    const init = page.waitForRequest((r) => r.url().includes('/upload/resumable/init'));
    await dialog.getByRole('button', { name: 'Прикрепить · 1' }).click();
    await init;
    await box.getByRole('button', { name: 'Отправить' }).click();
    await expect(result(page, 'Вложения добавлены в отчет')).toBeVisible();

    const stored = await read(request, ticket.id);
    expect(stored.completionReport ?? '').toBe('');
    expect(stored.completionReportMediaUrls).toHaveLength(1);
    const [key] = stored.completionReportMediaUrls;
    await expect(screen(page).getByRole('link', { name: key.split('/').pop() })).toBeVisible();
  });

  test('closing a stuck ticket is refused without a report, then without the release time, then done', async ({
    page,
    request,
  }) => {
    const ticket = await made(request, { kind: 'stuck', eventTime: '2026-12-16T09:00:00Z' });
    await open(page, mechanic1, ticket.id);

    const close = screen(page).getByRole('button', { name: 'Закрыть заявку' });
    await close.click();
    await expect(failure(page, 'Для завершения нужен отчет о работе или вложение.')).toBeVisible();
    await expect(page.getByRole('alertdialog')).toHaveCount(0);

    await composer(page).getByRole('textbox', { name: 'Отчет о работе' }).fill('Пассажиры освобождены');
    await close.click();
    await expect(
      failure(page, 'Не указано время освобождения. Укажите его в сведениях заявки.'),
    ).toBeVisible();
    await expect(page.getByRole('alertdialog')).toHaveCount(0);

    // The release time arrives from elsewhere; the screen takes the fresh copy on a reload.
    await patch(request, mechanic1, ticket.id, { resolutionTime: '2026-12-16T09:20:00Z' });
    await page.reload();
    await composer(page).getByRole('textbox', { name: 'Отчет о работе' }).fill('Пассажиры освобождены');
    await screen(page).getByRole('button', { name: 'Закрыть заявку' }).click();
    const confirm = page.getByRole('alertdialog', { name: 'Завершить заявку?' });
    await expect(confirm).toContainText(
      'Отчет и вложения будут сохранены. Заявка будет отмечена как выполненная.',
    );
    await confirm.getByRole('button', { name: 'Завершить' }).click();
    await expect(result(page, 'Заявка завершена')).toBeVisible();

    const stored = await read(request, ticket.id);
    expect(stored.status).toBe('completed');
    expect(stored.completionReport).toBe('Пассажиры освобождены');
  });

  test('work is held with its reasons and resumed', async ({ page, request }) => {
    const ticket = await made(request);
    await open(page, mechanic1, ticket.id);

    await composer(page).getByRole('button', { name: 'Еще' }).click();
    await page.getByRole('menuitem', { name: 'Приостановить работы' }).click();
    const dialog = page.getByRole('dialog', { name: 'Причины приостановки' });
    const hold = dialog.getByRole('button', { name: 'Приостановить работы' });
    await expect(hold).toBeDisabled();
    await dialog.getByRole('checkbox', { name: 'Ожидание запчастей' }).click();
    await dialog.getByRole('checkbox', { name: 'Другое' }).click();
    // "Другое" without its reason is not enough.
    await expect(hold).toBeDisabled();
    await dialog.getByRole('textbox', { name: 'Причина' }).fill('Нет света в шахте');
    await hold.click();
    await expect(dialog).toBeHidden();
    await expect(
      screen(page).getByRole('status').filter({ hasText: 'Ожидание запчастей, Нет света в шахте' }),
    ).toBeVisible();
    expect((await read(request, ticket.id)).status).toBe('waiting');

    await screen(page).getByRole('button', { name: 'Возобновить работу' }).click();
    await expect(result(page, 'Работы возобновлены')).toBeVisible();
    const stored = await read(request, ticket.id);
    expect(stored.status).toBe('in_progress');
    expect(stored.completionReport).toBe('Работы приостановлены — Ожидание запчастей, Нет света в шахте');
  });

  test('a dispatcher turns a ticket into a repair', async ({ page, request }) => {
    const ticket = await made(request);
    await open(page, dispatcher, ticket.id);

    await screen(page).getByRole('button', { name: 'Нужен ремонт' }).click();
    const dialog = page.getByRole('dialog', { name: 'Нужен ремонт' });
    const move = dialog.getByRole('button', { name: 'Перевести в ТР' });
    await expect(move).toBeDisabled();
    await dialog.getByRole('textbox', { name: 'Неисправность' }).fill('Износ\nканатов');
    await move.click();
    await expect(result(page, 'Заявка переведена в ремонт')).toBeVisible();
    await expect(screen(page).getByText('Текущий ремонт (ТР)').first()).toBeVisible();
    await expect(screen(page).getByRole('button', { name: 'Нужен ремонт' })).toHaveCount(0);

    const stored = await read(request, ticket.id);
    expect(stored).toMatchObject({ ticketType: 'repair', status: 'in_progress' });
    expect(stored.completionReport).toBe('Нужен ремонт: Износ канатов\nЛифт остановлен');
  });

  test('the editor saves; a form opened before someone else changed the ticket is refused', async ({
    page,
    request,
  }) => {
    const ticket = await made(request, { status: null });
    await open(page, dispatcher, ticket.id);

    await screen(page).getByRole('button', { name: 'Редактировать' }).click();
    let editor = page.getByRole('dialog', { name: 'Редактировать заявку' });
    await expect(editor).toContainText(`№ ${ticket.shortId}`);
    await editor.getByRole('textbox', { name: 'Описание' }).fill('Скрежет при закрытии дверей');
    await editor.getByRole('button', { name: 'Сохранить' }).click();
    await expect(editor).toBeHidden();
    await expect(screen(page).getByText('Скрежет при закрытии дверей')).toBeVisible();
    expect((await read(request, ticket.id)).description).toBe('Скрежет при закрытии дверей');

    await screen(page).getByRole('button', { name: 'Редактировать' }).click();
    editor = page.getByRole('dialog', { name: 'Редактировать заявку' });
    await editor.getByRole('textbox', { name: 'Описание' }).fill('Устаревшая правка');
    // Meanwhile mechanic1 accepts the ticket in his own session.
    await patch(request, mechanic1, ticket.id, { status: 'in_progress' });
    await editor.getByRole('button', { name: 'Сохранить' }).click();
    await expect(editor.getByRole('alert')).toHaveText(
      'Заявка изменилась. Обновите ее и повторите действие.',
    );
    await expect(editor).toBeVisible();

    const stored = await read(request, ticket.id);
    expect(stored.description).toBe('Скрежет при закрытии дверей');
    expect(stored.status).toBe('in_progress');
    expect(stored.assignedMechanicId).toBe((await person(request, mechanic1)).id);
  });

  test('an admin deletes a ticket and leaves for the list', async ({ page, request }) => {
    const ticket = await made(request, { status: null });
    await open(page, admin, ticket.id);

    await screen(page).getByRole('button', { name: 'Редактировать' }).click();
    const editor = page.getByRole('dialog', { name: 'Редактировать заявку' });
    await editor.getByText('Дополнительно').click();
    await editor.getByRole('button', { name: 'Удалить заявку' }).click();
    const confirm = page.getByRole('alertdialog', { name: 'Удалить заявку?' });
    await confirm.getByRole('button', { name: 'Удалить' }).click();
    await expect(page).toHaveURL(/\/cabinet\/tickets\/$/);

    const res = await call(request, admin, 'GET', `/tickets/${ticket.id}`);
    expect(res.status()).toBe(404);
  });
});
