import type { APIRequestContext, Page } from '@playwright/test';
import { openCabinet } from './harness/cabinetSession';
import { expect, test } from './harness/fixtures';
import { useSuiteServer } from './harness/suiteServer';

// The plan's setup and month board against their own local Service API, its clock (and the
// browser's) on Tuesday 10 March 2026 so that the demo plan and the calendar are the same every run.
// The tests change the plan in order: refusals and state lines first, then moves, lay-outs and setup.

const now = '2026-03-10T09:00:00Z';
const admin = 'admin@demo.velmo.test';
const mechanic = 'mechanic1@demo.velmo.test';

interface VisitWork {
  assetId: string;
  produces: string;
  period: string;
  done: boolean;
  shifted: boolean;
}
interface Visit {
  date: string;
  objectId: string;
  objectTitle: string;
  mechanicId: string;
  mechanicName: string | null;
  works: VisitWork[];
}

test.describe('maintenance plan', () => {
  const suite = useSuiteServer(['--test-control', '--clock', now]);

  const api = <T>(request: APIRequestContext, path: string) => suite.get<T>(request, admin, path);

  const visitsOf = async (request: APIRequestContext, period: string) =>
    (await api<{ visits: Visit[] }>(request, `/maintenance/visits?period=${period}`)).visits;

  const open = (page: Page, login: string, path: string) => openCabinet(page, suite.base, login, path, now);

  async function choose(page: Page, combobox: string, option: string) {
    await page.getByRole('combobox', { name: combobox }).click();
    await page.getByRole('option', { name: option, exact: true }).click();
  }

  const toast = (page: Page, text: string | RegExp) =>
    page.getByRole('status').filter({ hasText: text }).first();

  test('a mechanic is refused the setup', async ({ page }) => {
    await open(page, mechanic, '/cabinet/work/setup/');
    await expect(
      page.getByText('Нет доступа в настройку работ. Доступ выдает администратор компании.'),
    ).toBeVisible();
  });

  test('the setup shows the state of each section', async ({ page }) => {
    await open(page, admin, '/cabinet/work/setup/');
    await expect(page.getByRole('heading', { name: 'Параметры ведения' })).toBeVisible();
    // The persons come from the company profile, the rest from the plan.
    await expect(page.getByTestId('setup-line-people')).toHaveText('Заполнено');
    await expect(page.getByTestId('setup-line-norm')).toHaveText('3 в день · Пн–Пт');
    await expect(page.getByTestId('setup-line-cycles')).toHaveText('2 лифта без цикла');
    await expect(page.getByTestId('setup-line-houses')).toHaveText('1 дом без механика');
    await expect(page.getByText('Заполнено 2 из 4 разделов')).toBeVisible();
    await page
      .getByRole('navigation', { name: 'Разделы настройки' })
      .getByRole('button', { name: /Ответственные лица/ })
      .click();
    await expect(page.getByText('Волков Андрей Викторович')).toBeVisible();
    await expect(page.getByText('Смирнов Олег Петрович')).toBeVisible();
    // The fragment names the section.
    await page.getByRole('button', { name: /^Далее: Норма выездов/ }).click();
    await expect(page).toHaveURL(/#norm$/);
    await expect(page.getByRole('combobox', { name: 'Лифтов в день на механика' })).toHaveText('3');
  });

  test('a visit moves to a later working day, and to a Saturday after asking', async ({ page, request }) => {
    const before = (await visitsOf(request, '2026-03')).find((v) => v.objectTitle === 'Дом на Рашпилевской');
    expect(before?.date).toBe('2026-03-17');
    await open(page, admin, '/cabinet/work/plan/');
    await expect(page.getByRole('heading', { name: 'Март 2026' })).toBeVisible();
    await page.getByRole('tab', { name: 'Весь месяц' }).click();
    const visit = page.getByRole('listitem', { name: /Дом на Рашпилевской/ });
    await visit.getByRole('button', { name: /Дом на Рашпилевской/ }).click();
    await visit.getByRole('button', { name: 'Перенести' }).click();

    const dialog = page.getByRole('dialog', { name: 'Перенести выезд' });
    await expect(dialog).toContainText('2 лифта с незакрытыми работами. Периоды работ: Март 2026.');
    await dialog.getByLabel('Новый день').fill('2026-03-18');
    await dialog.getByRole('button', { name: 'Перенести на 18 марта' }).click();
    await expect(toast(page, 'Перенесены 2 лифта на 18 марта')).toBeVisible();
    await expect(page.getByRole('listitem', { name: 'ср, 18 мар Дом на Рашпилевской' })).toBeVisible();

    const moved = page.getByRole('listitem', { name: 'ср, 18 мар Дом на Рашпилевской' });
    await expect(moved).toContainText('Перенесено');
    await moved.getByRole('button', { name: /Дом на Рашпилевской/ }).click();
    await moved.getByRole('button', { name: 'Перенести' }).click();
    await dialog.getByLabel('Новый день').fill('2026-03-14');
    await dialog.getByRole('button', { name: 'Перенести на 14 марта' }).click();
    const ask = page.getByRole('alertdialog', { name: 'Перенести на выходной?' });
    await expect(ask).toContainText('14 марта — нерабочий день по производственному календарю.');
    await ask.getByRole('button', { name: 'Перенести' }).click();
    await expect(toast(page, 'Перенесены 2 лифта на 14 марта')).toBeVisible();

    const after = (await visitsOf(request, '2026-03')).find((v) => v.objectTitle === 'Дом на Рашпилевской');
    expect(after?.date).toBe('2026-03-14');
    expect(after?.works.every((w) => w.shifted)).toBe(true);
  });

  test('a past day is refused before anything is sent', async ({ page }) => {
    await open(page, admin, '/cabinet/work/plan/');
    await page.getByRole('tab', { name: 'Весь месяц' }).click();
    const visit = page.getByRole('listitem', { name: /ЖК Морской/ }).last();
    await visit.getByRole('button', { name: /ЖК Морской/ }).click();
    await visit.getByRole('button', { name: 'Перенести' }).click();
    const dialog = page.getByRole('dialog', { name: 'Перенести выезд' });
    await dialog.getByLabel('Новый день').fill('2026-03-05');
    await dialog.getByRole('button', { name: 'Перенести на 5 марта' }).click();
    await expect(dialog.getByRole('alert')).toHaveText('Перенос только вперед — не раньше сегодня.');
  });

  test('a visit holding works of two months goes to another mechanic whole', async ({ page, request }) => {
    // The board shows one visit whose lifts also have February works (a visit the server may group so);
    // handing it over must reach the works of both months on the server. Today's visit in ЖК Солнечный
    // has lifts whose February works are still open in the demo.
    const march = (await visitsOf(request, '2026-03')).find(
      (v) => v.objectTitle === 'ЖК Солнечный' && v.date === '2026-03-10',
    );
    expect(march?.mechanicName).toBe('Сергей Петров');
    const lift = march!.works[0].assetId;
    // Done works stay with whoever did them; the open ones of both months must all move.
    const february = (await visitsOf(request, '2026-02'))
      .flatMap((v) => v.works)
      .filter((w) => w.assetId === lift && !w.done);
    expect(february.length).toBeGreaterThan(0);
    await page.route(/\/api\/v1\/maintenance\/visits\?period=2026-03$/, async (route) => {
      const response = await route.fetch();
      const body = (await response.json()) as { visits: Visit[] };
      for (const visit of body.visits)
        if (visit.objectTitle === 'ЖК Солнечный' && visit.date === march!.date)
          visit.works = [...february, ...visit.works];
      await route.fulfill({ response, json: body });
    });

    await open(page, admin, '/cabinet/work/plan/');
    await page.getByRole('tab', { name: 'Весь месяц' }).click();
    const visit = page.getByRole('listitem', { name: 'вт, 10 мар ЖК Солнечный' });
    await visit.getByRole('button', { name: /ЖК Солнечный/ }).click();
    await visit.getByRole('button', { name: 'Передать механику' }).click();
    const dialog = page.getByRole('dialog', { name: 'Передать механику' });
    await expect(dialog).toContainText('Период: Февраль 2026, Март 2026.');
    await choose(page, 'Механик', 'Дмитрий Орлов');
    await dialog.getByRole('button', { name: 'Передать' }).click();
    await expect(toast(page, 'Выезд передан: Дмитрий Орлов')).toBeVisible();

    for (const period of ['2026-02', '2026-03']) {
      const works = (await visitsOf(request, period)).filter((v) =>
        v.works.some((w) => w.assetId === lift && !w.done),
      );
      expect(works.length, period).toBeGreaterThan(0);
      expect(
        works.map((v) => v.mechanicName),
        period,
      ).toEqual(works.map(() => 'Дмитрий Орлов'));
    }
  });

  test('the next month is laid out from the board', async ({ page }) => {
    await open(page, admin, '/cabinet/work/plan/');
    await page.getByRole('button', { name: 'Следующий месяц' }).click();
    await expect(page.getByRole('heading', { name: 'Апрель 2026' })).toBeVisible();
    await expect(page.getByText('Даты выездов по правилам циклов ТО')).toBeVisible();
    await expect(page.getByRole('button', { name: 'Следующий месяц' })).toBeDisabled();
    await page.getByRole('button', { name: 'Составить план' }).click();
    const ask = page.getByRole('alertdialog', { name: 'Составить план: Апрель 2026?' });
    await expect(ask).toContainText('Норма: 3 лифта в день на механика.');
    await ask.getByRole('button', { name: 'Составить план' }).click();
    await expect(toast(page, 'План составлен')).toBeVisible();
    await expect(page.getByText('Выезды распределены по рабочим дням')).toBeVisible();
  });

  test('the lift card shows the lift’s cycle and moves its own start date', async ({ page, request }) => {
    type Entry = { assetId: string; objectId: string; anchorDate: string | null; source: string | null };
    const own = (await api<{ assets: Entry[] }>(request, '/maintenance/regime')).assets.find(
      (a) => a.source === 'lift',
    )!;
    expect(own.anchorDate).toBe('2026-01-18');
    await open(page, admin, `/cabinet/objects/lift/?id=${own.objectId}&liftId=${own.assetId}`);
    const card = page.getByRole('region', { name: 'Обслуживание' });
    await expect(card.getByLabel('Обслуживание с')).toHaveValue('2026-01-18');
    await expect(card.getByRole('definition').nth(1)).toHaveText('свой');
    await expect(card.getByRole('definition').nth(2)).toHaveText('Декабрь');

    await card.getByLabel('Обслуживание с').fill('2026-04-01');
    await expect(card.getByRole('definition').nth(2)).toHaveText('Март');
    const after = (await api<{ assets: Entry[] }>(request, `/maintenance/regime?assetId=${own.assetId}`))
      .assets;
    expect(after[0].anchorDate).toBe('2026-04-01');
  });

  test('a norm change is saved at once and survives a reload', async ({ page }) => {
    await open(page, admin, '/cabinet/work/setup/#norm');
    await choose(page, 'Лифтов в день на механика', '5');
    await expect(toast(page, 'Настройка сохранена')).toBeVisible();
    await page.getByRole('checkbox', { name: 'Сб' }).click();
    await expect(page.getByTestId('setup-line-norm')).toHaveText('5 в день · Пн–Сб');
    await expect(toast(page, 'Настройка сохранена')).toBeVisible();
    await page.reload();
    await expect(page.getByRole('combobox', { name: 'Лифтов в день на механика' })).toHaveText('5');
    await expect(page.getByTestId('setup-line-norm')).toHaveText('5 в день · Пн–Сб');
  });

  test('a house gets its cycle, and the last house its mechanic', async ({ page, request }) => {
    await open(page, admin, '/cabinet/work/setup/#cycles');
    const list = page.getByRole('list', { name: 'Циклы ТО по домам' });
    // The houses with lifts lacking a cycle come first; mixed ones read "Разные".
    const first = list.getByRole('listitem').first();
    await expect(first.getByRole('combobox')).toHaveText('Разные');
    const title = (await first.getAttribute('aria-label'))!;
    await first.getByRole('combobox').click();
    await page.getByRole('option', { name: 'март', exact: true }).click();
    const ask = page.getByRole('alertdialog', { name: 'Первое ТО — март?' });
    await expect(ask).toContainText(`${title}:`);
    await expect(ask).toContainText('Прошлые месяцы останутся как есть.');
    await ask.getByRole('button', { name: 'Установить' }).click();
    await expect(toast(page, 'Дата установлена')).toBeVisible();
    const regime = await api<{ assets: { objectId: string; anchorDate: string | null; source: string }[] }>(
      request,
      '/maintenance/regime',
    );
    const objects = await api<{ id: string; title: string }[]>(request, '/objects');
    const house = objects.find((o) => o.title === title)!;
    const houseLifts = regime.assets.filter((a) => a.objectId === house.id && a.source === 'house');
    expect(houseLifts.length).toBeGreaterThan(0);
    expect(houseLifts.every((a) => a.anchorDate === '2026-03-01')).toBe(true);

    await page
      .getByRole('navigation', { name: 'Разделы настройки' })
      .getByRole('button', { name: /Кто обслуживает/ })
      .click();
    await expect(page).toHaveURL(/#houses$/);
    const without = page.getByRole('region', { name: 'Без механика' });
    await expect(without.getByRole('listitem')).toHaveCount(1);
    await without.getByRole('combobox').click();
    await page.getByRole('option', { name: 'Сергей Петров' }).click();
    await expect(page.getByText('У каждого дома есть механик')).toBeVisible();
    await expect(page.getByTestId('setup-line-houses')).toHaveText('У всех домов');
  });
});
