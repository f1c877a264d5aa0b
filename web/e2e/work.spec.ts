import type { APIRequestContext, Page } from '@playwright/test';
import { openCabinet } from './harness/cabinetSession';
import { expect, test } from './harness/fixtures';
import { useSuiteServer } from './harness/suiteServer';
import { startLossyProxy } from './harness/lossyProxy';

// The technician's workspace against its own local Service API, its clock (and the browser's) on
// Tuesday 10 March 2026, a working day of the demo plan. The tests close visits in order, each a
// different one, so the later ones still find their visits open.

// The machine running the suite is shared; two sign-ins and a dozen steps may take a while.
test.describe.configure({ mode: 'serial', timeout: 60_000 });

const now = '2026-03-10T09:00:00Z';
const admin = 'admin@demo.velmo.test';
const mechanic = 'mechanic1@demo.velmo.test';
const dispatcher = 'dispatcher@demo.velmo.test';

interface VisitWork {
  assetId: string;
  produces: string;
  period: string;
  done: boolean;
}
interface Visit {
  date: string;
  objectId: string;
  objectTitle: string;
  objectAddress: string;
  mechanicName: string | null;
  works: VisitWork[];
}
interface MaintenanceRow {
  id: string;
  liftId: string;
  period: string;
  status: string;
}
interface InspectionRow {
  id: string;
  liftId: string;
  status: string;
  maintenanceId: string | null;
}

test.describe('technician workspace', () => {
  const suite = useSuiteServer(['--test-control', '--clock', now]);

  const api = <T>(request: APIRequestContext, path: string) => suite.get<T>(request, admin, path);

  const visitsOf = async (request: APIRequestContext, period: string) =>
    (await api<{ visits: Visit[] }>(request, `/maintenance/visits?period=${period}`)).visits;

  /** An open visit of mechanic1 in March with at least `lifts` lifts, none of them done, after `after`. */
  async function openVisit(request: APIRequestContext, after: string, lifts = 2): Promise<Visit> {
    const visits = await visitsOf(request, '2026-03');
    const found = visits.find(
      (v) =>
        v.mechanicName === 'Сергей Петров' &&
        v.date > after &&
        v.works.every((w) => !w.done) &&
        new Set(v.works.map((w) => w.assetId)).size >= lifts,
    );
    expect(found, `an open visit after ${after}`).toBeTruthy();
    return found!;
  }

  const open = (page: Page, login: string, path: string, origin = suite.base) =>
    openCabinet(page, origin, login, path, now);

  const toast = (page: Page, text: string | RegExp) =>
    page.getByRole('status').filter({ hasText: text }).first();

  const dayLabel = (date: string) => {
    const weekdays = ['вс', 'пн', 'вт', 'ср', 'чт', 'пт', 'сб'];
    const months = ['янв', 'фев', 'мар', 'апр', 'май', 'июн', 'июл', 'авг', 'сен', 'окт', 'ноя', 'дек'];
    const d = new Date(`${date}T00:00:00Z`);
    return `${weekdays[d.getUTCDay()]}, ${d.getUTCDate()} ${months[d.getUTCMonth()]}`;
  };

  /** The card's title: the house's name, else its address. */
  const titleOf = (visit: Visit) => visit.objectTitle || visit.objectAddress;

  async function openCard(page: Page, visit: Visit) {
    const view = visit.date < '2026-03-10' ? 'Просрочено' : 'Запланировано';
    await page.getByRole('tab', { name: new RegExp(`^${view}`) }).click();
    await page
      .getByRole('button', { name: `${dayLabel(visit.date)} ${titleOf(visit)}`, exact: true })
      .click();
    return page.getByRole('complementary', { name: 'Детали выезда' });
  }

  test('a mechanic sees only his own visits by state; the dispatcher may narrow to her own', async ({
    page,
    request,
  }) => {
    // Another mechanic's visit still ahead this month: listed under "Запланировано" for the dispatcher.
    const foreign = (await visitsOf(request, '2026-03')).find(
      (v) => v.mechanicName !== 'Сергей Петров' && v.date >= '2026-03-10' && v.works.some((w) => !w.done),
    )?.objectTitle;
    expect(foreign).toBeTruthy();

    await open(page, mechanic, '/cabinet/work/');
    const tabs = page.getByRole('tablist', { name: 'Статусы выездов' });
    for (const name of ['Просрочено', 'Запланировано', 'Выполнено']) {
      const tab = tabs.getByRole('tab', { name: new RegExp(`^${name}`) });
      await tab.click();
      const cards = page.getByRole('list', { name: 'Выезды' }).getByRole('listitem');
      const empty = page.getByText(/выездов нет$/);
      await expect(cards.first().or(empty)).toBeVisible();
      const count = await cards.count();
      // The tab's counter is the number of cards under it (hidden at zero).
      await expect(tab).toHaveText(count > 0 ? `${name}${count}` : name);
      for (const card of await cards.all()) await expect(card).toContainText('Механик: Сергей Петров');
      await expect(page.getByRole('list', { name: 'Выезды' }).getByText(foreign!)).toHaveCount(0);
    }
    // A mechanic has no plan right: no mechanic filter.
    await page.getByRole('button', { name: /^Фильтры/ }).click();
    await expect(page.getByRole('menuitemradio', { name: 'Март 2026' })).toBeVisible();
    await expect(page.getByRole('menuitemradio')).toHaveCount(25);
    await expect(page.getByRole('menuitemcheckbox', { name: 'Только мои' })).toHaveCount(0);
    await page.keyboard.press('Escape');

    await open(page, dispatcher, '/cabinet/work/?view=planned');
    await expect(page.getByRole('list', { name: 'Выезды' }).getByText(foreign!).first()).toBeVisible();
    await page.getByRole('button', { name: /^Фильтры/ }).click();
    await page.getByRole('menuitemcheckbox', { name: 'Только мои' }).click();
    await expect(page).toHaveURL(/mine=1/);
    await expect(page.getByText('Запланированных выездов нет')).toBeVisible();
    await page.getByRole('button', { name: 'Сбросить' }).click();
    await expect(page.getByRole('list', { name: 'Выезды' }).getByText(foreign!).first()).toBeVisible();
  });

  test('a planned record is edited: only the changed field is sent', async ({ page, request }) => {
    // Runs before the completions below, which close the demo's planned rows.
    const planned = (
      await api<(MaintenanceRow & { description: string | null })[]>(request, '/maintenance?planned=1')
    )[0];
    expect(planned, 'a planned record in the demo data').toBeTruthy();
    const patches: unknown[] = [];
    page.on('request', (r) => {
      if (r.method() === 'PATCH' && r.url().includes('/maintenance/')) patches.push(r.postDataJSON());
    });
    await open(page, admin, `/cabinet/work/maintenance/view/?id=${planned.id}`);
    const view = page.getByRole('article', { name: 'Запись ТО' });
    await view.getByRole('button', { name: 'Изменить' }).click();
    const dialog = page.getByRole('dialog', { name: 'Изменить запись ТО' });
    await dialog.getByLabel('Замечания').fill('Проверить освещение кабины');
    await dialog.getByRole('button', { name: 'Сохранить' }).click();
    await expect(dialog).toBeHidden();
    await expect(view.getByText('Проверить освещение кабины')).toBeVisible();
    expect(patches).toEqual([{ description: 'Проверить освещение кабины' }]);
    const after = (
      await api<(MaintenanceRow & { description: string | null })[]>(request, '/maintenance?planned=1')
    ).find((r) => r.id === planned.id);
    expect(after?.description).toBe('Проверить освещение кабины');
  });

  test('an open visit has no records yet; defects need a description', async ({ page, request }) => {
    const visit = await openVisit(request, '2026-03-09');
    await open(page, mechanic, '/cabinet/work/');
    const details = await openCard(page, visit);
    await expect(details.getByText('Записи появятся после выполнения работ.')).toBeVisible();

    await details.getByRole('button', { name: 'Выполнено' }).click();
    const dialog = page.getByRole('dialog', { name: titleOf(visit) });
    const lifts = new Set(visit.works.map((w) => w.assetId)).size;
    const sent: string[] = [];
    page.on('request', (r) => r.method() === 'POST' && sent.push(r.url()));
    const groups = dialog.getByRole('group');
    await groups.nth(0).getByLabel('Осмотр проведен, есть неисправности').check();
    for (let i = 1; i < lifts; i++) await groups.nth(i).getByLabel('Осмотр проведен, замечаний нет').check();
    await dialog.getByRole('button', { name: new RegExp(`^Выполнено · ${lifts} лифт`) }).click();
    await expect(dialog.getByRole('alert')).toHaveText(
      'Укажите результат осмотра каждого выбранного лифта. Для неисправностей нужно описание.',
    );
    expect(sent.filter((url) => url.includes('/maintenance/visits/complete'))).toEqual([]);
  });

  test('closing two lifts of a visit', async ({ page, request }) => {
    const visit = await openVisit(request, '2026-03-09');
    const lifts = [...new Set(visit.works.map((w) => w.assetId))];
    await open(page, mechanic, '/cabinet/work/');
    const details = await openCard(page, visit);
    await details.getByRole('button', { name: 'Выполнено' }).click();
    const dialog = page.getByRole('dialog', { name: titleOf(visit) });
    // Only two lifts go; the rest stay for another day.
    for (let i = 2; i < lifts.length; i++) await dialog.getByRole('checkbox').nth(i).click();
    const groups = dialog.getByRole('group');
    await groups.nth(0).getByLabel('Осмотр проведен, замечаний нет').check();
    await groups.nth(1).getByLabel('Осмотр проведен, есть неисправности').check();
    await groups.nth(1).getByRole('textbox', { name: 'Неисправности' }).fill('Скрип двери кабины');
    await dialog.getByLabel('Что сделано').fill('Смазка направляющих');
    await dialog.getByRole('button', { name: 'Выполнено · 2 лифта' }).click();
    await expect(toast(page, 'Выезд закрыт: 2 лифта')).toBeVisible();
    await expect(dialog).toBeHidden();

    const rows = await api<MaintenanceRow[]>(
      request,
      `/maintenance?month=2026-03&byPeriod=1&objectId=${visit.objectId}`,
    );
    const closed = rows.filter((r) => r.status === 'completed' && lifts.slice(0, 2).includes(r.liftId));
    expect(closed).toHaveLength(2);
  });

  test('a completion whose answer is lost closes the visit once when sent again', async ({
    page,
    request,
  }) => {
    // The earlier test closed today's first visit; this takes the next open one.
    const visit = await openVisit(request, '2026-03-09');
    const lifts = [...new Set(visit.works.map((w) => w.assetId))];
    // Answers are lost until the dialog has shown the failure: the browser itself repeats a request
    // whose reused connection closed without an answer, and that repeat must be lost too.
    let losing = true;
    const proxy = await startLossyProxy(
      suite.base,
      (method, path) => losing && method === 'POST' && path === '/api/v1/maintenance/visits/complete',
    );
    try {
      const keys: string[] = [];
      page.on('request', (r) => {
        if (r.method() === 'POST' && r.url().endsWith('/maintenance/visits/complete'))
          keys.push((r.postDataJSON() as { idempotencyKey: string }).idempotencyKey);
      });
      await open(page, mechanic, '/cabinet/work/', proxy.baseUrl);
      const details = await openCard(page, visit);
      await details.getByRole('button', { name: 'Выполнено' }).click();
      const dialog = page.getByRole('dialog', { name: titleOf(visit) });
      const groups = dialog.getByRole('group');
      for (let i = 0; i < lifts.length; i++)
        await groups.nth(i).getByLabel('Осмотр проведен, замечаний нет').check();
      await dialog.getByLabel('Что сделано').fill('Плановое ТО');
      const submit = dialog.getByRole('button', { name: /^Выполнено · / });
      await submit.click();
      await expect(dialog.getByRole('alert')).toBeVisible();
      losing = false;
      expect(proxy.dropped.length).toBeGreaterThan(0);
      // A changed body is refused while the first one's outcome is unknown.
      await dialog.getByLabel('Что сделано').fill('Плановое ТО, другое');
      await submit.click();
      await expect(dialog.getByRole('alert')).toHaveText(
        'Результат предыдущей отправки неизвестен. Обновите список работ перед изменением состава выезда.',
      );
      await dialog.getByLabel('Что сделано').fill('Плановое ТО');
      await submit.click();
      await expect(toast(page, `Выезд закрыт: ${lifts.length} лифта`)).toBeVisible();
      // Every send, the browser's own repeats included, carried the one key.
      expect(keys.length).toBeGreaterThan(1);
      expect(new Set(keys).size).toBe(1);
    } finally {
      await proxy.stop();
    }
    const rows = await api<MaintenanceRow[]>(
      request,
      `/maintenance?month=2026-03&byPeriod=1&objectId=${visit.objectId}`,
    );
    for (const lift of lifts)
      expect(
        rows.filter((r) => r.liftId === lift && r.status === 'completed'),
        lift,
      ).toHaveLength(1);
  });

  test('a planned work is completed from its record view, with the lift’s inspection', async ({
    page,
    request,
  }) => {
    // Today's visits are closed by now; an overdue one of this month is left.
    const visit = await openVisit(request, '2026-03-01', 1);
    const lift = visit.works.find((w) => w.produces === 'maintenance')!.assetId;
    await open(page, mechanic, `/cabinet/work/maintenance/view/?id=plan_${lift}_2026-03`);
    const view = page.getByRole('article', { name: 'Запись ТО' });
    await expect(view.getByText(visit.objectTitle)).toBeVisible();
    await view.getByRole('textbox', { name: 'Отчет' }).fill('Проверены тормоза');
    await view.getByRole('button', { name: 'Завершить', exact: true }).click();
    await page
      .getByRole('alertdialog', { name: 'Завершить ТО?' })
      .getByRole('button', { name: 'Завершить' })
      .click();
    const offer = page.getByRole('alertdialog', { name: 'Закрыть осмотр этого лифта тем же выездом' });
    await expect(offer).toContainText('По ГОСТ осмотр проводится ежемесячно при проведении ТО');
    await offer.getByRole('button', { name: 'Закрыть' }).click();
    await expect(toast(page, 'Осмотр закрыт')).toBeVisible();
    await expect(page).toHaveURL(/[?&]id=[0-9a-f]{8}-/);
    await expect(view.getByRole('heading', { name: 'Работы выполнены' })).toBeVisible();
    await expect(view.getByText('Проверены тормоза').first()).toBeVisible();

    const id = new URL(page.url()).searchParams.get('id')!;
    const rows = await api<MaintenanceRow[]>(request, `/maintenance?lift_id=${lift}`);
    expect(rows.filter((r) => r.period === '2026-03' && r.status === 'completed').map((r) => r.id)).toEqual([
      id,
    ]);
    const inspections = (
      await api<{ records: InspectionRow[] }>(
        request,
        `/inspections?from=2026-03-01&to=2026-03-31&byPeriod=1&liftIds=${lift}`,
      )
    ).records.filter((r) => r.liftId === lift && r.status === 'done');
    expect(inspections.map((r) => r.maintenanceId)).toEqual([id]);
  });

  test('completing a planned work after a lost answer writes one record', async ({ page, request }) => {
    const open_ = (await visitsOf(request, '2026-03'))
      .filter((v) => v.mechanicName === 'Сергей Петров')
      .flatMap((v) => v.works)
      .find((w) => w.produces === 'maintenance' && !w.done);
    expect(open_, 'an open maintenance work of mechanic1').toBeTruthy();
    const lift = open_!.assetId;
    let losing = true;
    const proxy = await startLossyProxy(
      suite.base,
      (method, path) => losing && method === 'POST' && path === '/api/v1/maintenance/schedule/complete',
    );
    try {
      const keys: string[] = [];
      page.on('request', (r) => {
        if (r.method() === 'POST' && r.url().endsWith('/maintenance/schedule/complete'))
          keys.push(r.headers()['idempotency-key'] ?? '');
      });
      await open(page, mechanic, `/cabinet/work/maintenance/view/?id=plan_${lift}_2026-03`, proxy.baseUrl);
      const view = page.getByRole('article', { name: 'Запись ТО' });
      await view.getByRole('button', { name: 'Завершить', exact: true }).click();
      const ask = page.getByRole('alertdialog', { name: 'Завершить ТО?' });
      await ask.getByRole('button', { name: 'Завершить' }).click();
      await expect(ask.getByRole('alert')).toBeVisible();
      losing = false;
      expect(proxy.dropped.length).toBeGreaterThan(0);
      await ask.getByRole('button', { name: 'Завершить' }).click();
      await expect(page).toHaveURL(/[?&]id=[0-9a-f]{8}-/);
      // The lift's inspection is offered; this test leaves it open.
      await page
        .getByRole('alertdialog', { name: 'Закрыть осмотр этого лифта тем же выездом' })
        .getByRole('button', { name: 'Отмена' })
        .click();
      await expect(view.getByText(/^Выполнено ·/)).toBeVisible();
      await expect(view.getByRole('button', { name: 'Завершить', exact: true })).toHaveCount(0);
      expect(keys.length).toBeGreaterThan(1);
      expect(keys[0]).not.toBe('');
      expect(new Set(keys).size).toBe(1);
    } finally {
      await proxy.stop();
    }
    const rows = await api<MaintenanceRow[]>(request, `/maintenance?lift_id=${lift}`);
    expect(rows.filter((r) => r.period === '2026-03' && r.status === 'completed')).toHaveLength(1);
  });

  test('a completed record shows its report, materials and history', async ({ page, request }) => {
    const { transactions: writeoffs } = await api<{
      transactions: { maintenanceRecordId: string | null }[];
    }>(request, '/warehouse/transactions?type=writeoff');
    const id = writeoffs.find((t) => t.maintenanceRecordId)?.maintenanceRecordId;
    expect(id).toBeTruthy();
    await open(page, mechanic, `/cabinet/work/maintenance/view/?id=${id}`);
    const view = page.getByRole('article', { name: 'Запись ТО' });
    await expect(view.getByRole('heading', { name: 'Работы выполнены' })).toBeVisible();
    await expect(view.getByRole('heading', { name: 'Материалы' })).toBeVisible();
    await expect(view.getByText('Масло индустриальное И-40А 1,5 л')).toBeVisible();
    await expect(view.getByText(/^Выполнено · Сергей Петров/)).toBeVisible();
    // A completed row is not rewritten: no report box, no "Завершить".
    await expect(view.getByRole('textbox', { name: 'Отчет' })).toHaveCount(0);
    await expect(view.getByRole('button', { name: 'Завершить', exact: true })).toHaveCount(0);
  });

  test('a visit holding works of two months is closed by one request per month', async ({
    page,
    request,
  }) => {
    // A March visit of mechanic1 with a lift whose February work is still open too: the server may
    // group such works into one visit, which the test makes happen by joining the two months' answers.
    const march = (await visitsOf(request, '2026-03')).filter((v) => v.mechanicName === 'Сергей Петров');
    const february = (await visitsOf(request, '2026-02')).filter((v) => v.mechanicName === 'Сергей Петров');
    let pick: { visit: Visit; lift: string; earlier: VisitWork[] } | undefined;
    for (const visit of march)
      for (const w of visit.works.filter((w) => w.produces === 'maintenance' && !w.done)) {
        const earlier = february
          .filter((v) => v.objectId === visit.objectId)
          .flatMap((v) => v.works)
          .filter((x) => x.assetId === w.assetId && !x.done);
        if (!pick && earlier.length > 0) pick = { visit, lift: w.assetId, earlier };
      }
    expect(pick, 'a lift open in both months').toBeTruthy();
    const { visit, lift, earlier } = pick!;
    await page.route(/\/api\/v1\/maintenance\/visits\?period=2026-03(&|$)/, async (route) => {
      const response = await route.fetch();
      const body = (await response.json()) as { visits: Visit[] };
      for (const v of body.visits)
        if (v.objectId === visit.objectId && v.date === visit.date) v.works = [...earlier, ...v.works];
      await route.fulfill({ response, json: body });
    });
    const sent: { period: string; key: string; lifts: string[] }[] = [];
    page.on('request', (r) => {
      if (r.method() !== 'POST' || !r.url().endsWith('/maintenance/visits/complete')) return;
      const body = r.postDataJSON() as {
        period: string;
        idempotencyKey: string;
        lifts: { assetId: string }[];
      };
      sent.push({ period: body.period, key: body.idempotencyKey, lifts: body.lifts.map((l) => l.assetId) });
    });

    await open(page, mechanic, '/cabinet/work/');
    const details = await openCard(page, visit);
    await details.getByRole('button', { name: 'Выполнено' }).click();
    const dialog = page.getByRole('dialog', { name: titleOf(visit) });
    const items = dialog.getByRole('list', { name: 'Лифты выезда' }).getByRole('listitem');
    const ids = [...new Set([...earlier, ...visit.works].map((w) => w.assetId))];
    // Only the lift with both months' works stays ticked.
    for (const [i, id] of ids.entries()) {
      const box = items.nth(i).getByRole('checkbox');
      if (id !== lift && (await box.isEnabled())) await box.click();
    }
    await items.nth(ids.indexOf(lift)).getByLabel('Осмотр проведен, замечаний нет').check();
    // Done lifts stay ticked (and locked), so the button counts them too.
    await dialog.getByRole('button', { name: /^Выполнено · / }).click();
    await expect(toast(page, 'Выезд закрыт: 1 лифт')).toBeVisible();

    expect(sent.map((s) => [s.period, s.lifts])).toEqual([
      ['2026-02', [lift]],
      ['2026-03', [lift]],
    ]);
    expect(sent[0].key).not.toBe(sent[1].key);
    await page.unroute(/\/api\/v1\/maintenance\/visits/);
    for (const period of ['2026-02', '2026-03']) {
      const works = (await visitsOf(request, period))
        .flatMap((v) => v.works)
        .filter((w) => w.assetId === lift && w.produces === 'maintenance');
      expect(works.length, period).toBeGreaterThan(0);
      expect(
        works.every((w) => w.done),
        period,
      ).toBe(true);
    }
  });

  test('an unknown record says so', async ({ page }) => {
    await open(page, mechanic, '/cabinet/work/maintenance/view/?id=0b6c3f0e-0000-4000-8000-000000000000');
    await expect(page.getByText('Запись ТО не найдена')).toBeVisible();
    await expect(page.getByText('Запись недоступна по этой ссылке.')).toBeVisible();
    await page.getByRole('button', { name: 'К работам' }).click();
    await expect(page).toHaveURL(/\/cabinet\/work\/$/);
  });
});
