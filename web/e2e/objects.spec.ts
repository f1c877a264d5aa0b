import type { APIRequestContext, Page } from '@playwright/test';
import { openCabinet, signInThroughApi } from './harness/cabinetSession';
import { expect, test } from './harness/fixtures';
import { useSuiteServer } from './harness/suiteServer';

// The register of buildings and lifts against its own local Service API with the demo companies:
// the tests add, move and delete lifts, so they keep their changes away from the suite's server.

interface ObjectRow {
  id: string;
  title: string;
  address: string | null;
}

const admin = 'admin@demo.velmo.test';
const dispatcher = 'dispatcher@demo.velmo.test';
const mechanic = 'mechanic1@demo.velmo.test';
const onePixelPng =
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

test.describe('objects and lifts', () => {
  const suite = useSuiteServer();

  const objectsOf = (request: APIRequestContext, login: string) =>
    suite.get<ObjectRow[]>(request, login, '/objects');

  async function objectId(page: Page, title: string): Promise<string> {
    const found = (await objectsOf(page.request, admin)).find((o) => o.title === title);
    if (!found) throw new Error(`no demo object ${title}`);
    return found.id;
  }

  const liftRows = (page: Page) => page.getByTestId('lift-row');

  test('the dispatcher searches the catalogue and resets a search that finds nothing', async ({ page }) => {
    const total = (await objectsOf(page.request, dispatcher)).length;
    await openCabinet(page, suite.base, dispatcher, '/cabinet/objects/');
    await expect(page).toHaveTitle('Объекты — Кабинет');
    await expect(page.getByTestId('object-row')).toHaveCount(total);
    // The object without a title is listed as such, and the one without lifts says so.
    await expect(page.getByRole('button', { name: 'Без названия', exact: true })).toBeVisible();
    await expect(
      page
        .getByTestId('object-row')
        .filter({ hasText: 'Новостройка на Конгрессной' })
        .getByText('Лифтов нет'),
    ).toHaveCount(2);
    // Pinned mechanics arrive after the list.
    await expect(
      page.getByTestId('object-row').filter({ hasText: 'ЖК Морской' }).getByText('Сергей Петров'),
    ).toBeVisible();

    const search = page.getByRole('searchbox', { name: 'Поиск объектов' });
    await search.fill('морской');
    await expect(page.getByRole('status').filter({ hasText: 'Найдено' })).toHaveText(`Найдено 1 из ${total}`);
    await expect(page.getByTestId('object-row')).toHaveCount(1);
    await expect(page).toHaveURL(/[?&]q=%D0%BC/);

    await search.fill('такого дома нет');
    await expect(page.getByText('Объекты не найдены')).toBeVisible();
    await page.getByRole('button', { name: 'Сбросить' }).click();
    await expect(search).toHaveValue('');
    await expect(page.getByTestId('object-row')).toHaveCount(total);
    await expect(page.getByText(/^Найдено/)).toHaveCount(0);

    // A row opens the object beside the list; its lift opens in place of it.
    await page.getByRole('button', { name: 'ЖК Морской', exact: true }).click();
    const detail = page.getByRole('region', { name: 'Подробности' });
    await expect(detail.getByRole('heading', { name: 'ЖК Морской' })).toBeVisible();
    await page.getByRole('button', { name: 'Лифты объекта ЖК Морской' }).click();
    await detail.getByRole('button', { name: /Грузовой, подъезд 3/ }).click();
    await expect(detail.getByRole('heading', { name: 'Грузовой, подъезд 3' })).toBeVisible();
    await expect(page).toHaveURL(/[?&]lift=/);
    await detail.getByRole('button', { name: 'К объекту' }).click();
    await expect(detail.getByRole('heading', { name: 'ЖК Морской' })).toBeVisible();
  });

  test('the object card shows its overview, lifts, tickets and machine rooms', async ({ page }) => {
    const id = await objectId(page, 'ЖК Морской');
    await openCabinet(page, suite.base, dispatcher, `/cabinet/objects/view/?id=${id}`);
    await expect(page.getByRole('heading', { level: 1, name: 'ЖК Морской' })).toBeVisible();
    await expect(page).toHaveTitle('ЖК Морской — Кабинет');
    const tabs = page.getByRole('tablist', { name: 'Разделы объекта' });

    await expect(page.getByText('1 корпус · 6 подъездов')).toBeVisible();
    await expect(page.getByText('Сергей Петров')).toBeVisible();

    await tabs.getByRole('tab', { name: 'Лифты' }).click();
    await expect(page.getByRole('heading', { name: '7 лифтов' })).toBeVisible();
    const liftSearch = page.getByRole('searchbox', { name: 'Поиск лифтов объекта' });
    await liftSearch.fill('РН-20420');
    await expect(page.getByRole('list', { name: 'Лифты объекта' }).getByRole('listitem')).toHaveCount(1);
    await liftSearch.fill('нет такого');
    await expect(page.getByText('Лифты не найдены. Измените запрос.')).toBeVisible();

    // The house's open tickets come from the ticket store: only open ones, each linking to its ticket.
    await tabs.getByRole('tab', { name: 'Заявки' }).click();
    const ticketRows = page.getByRole('region', { name: 'Заявки' }).getByRole('link');
    await expect(ticketRows.first()).toBeVisible();
    await expect(ticketRows.first()).toHaveAttribute('href', /\/cabinet\/tickets\/view\/\?id=/);
    for (const text of await ticketRows.allTextContents()) {
      expect(text).toMatch(/^№ \d+/);
      expect(text).not.toMatch(/Выполнена|В архиве|На проверку/);
    }

    await tabs.getByRole('tab', { name: 'Помещения' }).click();
    await page.getByRole('button', { name: /Машинное помещение подъездов 1–3/ }).click();
    const room = page.getByTestId('machine-room');
    await expect(room.getByText('Основной комплект')).toBeVisible();
    await expect(room.getByText('2 ключа · В обороте')).toBeVisible();
    await expect(room.getByText('Открывает: Дверь машинного помещения, Выход на кровлю')).toBeVisible();
    // The opened room survives a trip to another tab.
    await tabs.getByRole('tab', { name: 'Обзор' }).click();
    await tabs.getByRole('tab', { name: 'Помещения' }).click();
    await expect(room.getByText('Основной комплект')).toBeVisible();
    await room.getByRole('button', { name: 'К помещениям' }).click();
    await expect(page.getByRole('button', { name: /Блочное помещение подъезда 4/ })).toContainText(
      '1 комплект ключей',
    );
  });

  test('an admin adds a lift with leading zeros and it stays after a reload', async ({ page }) => {
    const id = await objectId(page, 'Новостройка на Конгрессной');
    await openCabinet(page, suite.base, admin, `/cabinet/objects/lifts/?id=${id}`);
    await expect(page.getByText('Лифтов пока нет')).toBeVisible();
    await page.getByRole('button', { name: 'Добавить лифт' }).click();
    const dialog = page.getByRole('dialog', { name: 'Новый лифт' });
    await dialog.getByLabel('Локация').fill('  Подъезд 1 ');
    await dialog.getByLabel('Зав. №').fill('000123');
    await dialog.getByLabel('Остановок').fill('9');
    await dialog.getByRole('button', { name: 'Добавить' }).click();
    await expect(page.getByText('Лифт добавлен.', { exact: true })).toBeVisible();
    await expect(dialog).toHaveCount(0);
    await expect(liftRows(page)).toHaveCount(1);
    await expect(liftRows(page).first()).toContainText('Зав. № 000123');

    await page.reload();
    await expect(liftRows(page)).toHaveCount(1);
    await expect(liftRows(page).first()).toContainText('Подъезд 1');
    await expect(liftRows(page).first()).toContainText('Зав. № 000123');
    await expect(liftRows(page).first()).toContainText('9 остановок');
  });

  test('an admin adds lifts with the generator, at most one hundred at once', async ({ page }) => {
    const id = await objectId(page, 'Дом на Рашпилевской');
    await openCabinet(page, suite.base, admin, `/cabinet/objects/lifts/?id=${id}`);
    await expect(liftRows(page)).toHaveCount(3);
    await page.getByRole('button', { name: 'Несколько' }).click();
    const dialog = page.getByRole('dialog', { name: 'Добавить несколько лифтов' });
    await dialog.getByRole('tab', { name: 'Генератор' }).click();
    await dialog.getByLabel('Сколько лифтов').fill('150');
    await expect(dialog.getByText('Предпросмотр — 100 лифтов')).toBeVisible();
    await expect(dialog.getByText('… и еще 70')).toBeVisible();
    await expect(dialog.getByTestId('bulk-preview').getByRole('listitem')).toHaveCount(30);

    await dialog.getByLabel('Сколько лифтов').fill('2');
    await dialog.getByLabel('Шаблон локации').fill('Секция {n}');
    await dialog.getByLabel('Модель').fill('ЩЛЗ ПП-0611');
    await dialog.getByRole('button', { name: 'Добавить 2 лифта' }).click();
    await expect(page.getByText('Добавлено лифтов: 2.', { exact: true })).toBeVisible();
    await expect(liftRows(page)).toHaveCount(5);
    await page.reload();
    await expect(liftRows(page).nth(3)).toContainText('Секция 1');
    await expect(liftRows(page).nth(4)).toContainText('Секция 2');
    await expect(liftRows(page).nth(4)).toContainText('Подъезд 2');
  });

  test('a moved lift keeps its place after a reload, and a deleted one is gone', async ({ page }) => {
    const id = await objectId(page, 'ЖК Фестивальный');
    await openCabinet(page, suite.base, admin, `/cabinet/objects/lifts/?id=${id}`);
    await expect(liftRows(page)).toHaveCount(2);
    await expect(liftRows(page).first()).toContainText('Левый лифт');
    await expect(liftRows(page).first().getByRole('button', { name: 'Переместить выше' })).toBeDisabled();
    await expect(liftRows(page).last().getByRole('button', { name: 'Переместить ниже' })).toBeDisabled();

    await liftRows(page).first().getByRole('button', { name: 'Переместить ниже' }).click();
    await expect(liftRows(page).first()).toContainText('Правый лифт');
    await page.reload();
    await expect(liftRows(page).first()).toContainText('Правый лифт');
    await expect(liftRows(page).last()).toContainText('Левый лифт');

    await liftRows(page).last().getByRole('button', { name: 'Удалить лифт' }).click();
    const confirm = page.getByRole('alertdialog', { name: 'Удалить «Левый лифт»?' });
    await confirm.getByRole('button', { name: 'Удалить' }).click();
    await expect(page.getByText('Лифт удален.', { exact: true })).toBeVisible();
    await expect(liftRows(page)).toHaveCount(1);
    await page.reload();
    await expect(liftRows(page)).toHaveCount(1);
    await expect(liftRows(page).first()).toContainText('Правый лифт');
  });

  test('a machine room needs a name, then is saved with its lifts and opened', async ({ page }) => {
    const id = await objectId(page, 'ЖК Солнечный');
    await openCabinet(page, suite.base, admin, `/cabinet/objects/view/?id=${id}&tab=rooms`);
    await expect(page.getByText('Помещения не добавлены.')).toBeVisible();
    await page.getByRole('button', { name: 'Добавить' }).click();
    const dialog = page.getByRole('dialog', { name: 'Добавить помещение' });
    await dialog.getByRole('button', { name: 'Сохранить' }).click();
    await expect(dialog.getByText('Укажите название помещения.')).toBeVisible();

    await dialog.getByLabel('Название помещения').fill('Машинное корпуса 1');
    await dialog.getByLabel('Подъезд', { exact: true }).fill('1');
    await dialog.getByRole('checkbox', { name: 'Корпус 1, подъезд 1' }).click();
    await dialog.locator('input[type="file"]').setInputFiles({
      name: 'room.png',
      mimeType: 'image/png',
      buffer: Buffer.from(onePixelPng, 'base64'),
    });
    await expect(dialog.getByRole('button', { name: 'Удалить фото 1' })).toBeVisible();
    await dialog.getByRole('button', { name: 'Сохранить' }).click();
    await expect(dialog).toHaveCount(0);
    const room = page.getByTestId('machine-room');
    await expect(room.getByRole('heading', { name: 'Машинное корпуса 1' })).toBeVisible();
    await expect(room.getByText('Комплекты не добавлены.')).toBeVisible();
    await expect(room.getByRole('group', { name: 'Фото помещения' }).getByRole('button')).toHaveCount(1);

    await room.getByRole('button', { name: 'Добавить' }).click();
    const setDialog = page.getByRole('dialog', { name: 'Добавить комплект' });
    await setDialog.getByRole('button', { name: 'Сохранить' }).click();
    await expect(setDialog.getByText('Укажите название комплекта.')).toBeVisible();
    await setDialog.getByLabel('Название комплекта').fill('Основной');
    await setDialog.getByLabel('Количество ключей').fill('3');
    await setDialog.getByLabel('Что открывает').fill(' Дверь , Кровля ,');
    await setDialog.getByRole('button', { name: 'Сохранить' }).click();
    await expect(room.getByText('3 ключа · В обороте')).toBeVisible();
    await expect(room.getByText('Открывает: Дверь, Кровля')).toBeVisible();

    await room.getByRole('button', { name: 'К помещениям' }).click();
    await expect(page.getByRole('button', { name: /Машинное корпуса 1/ })).toContainText('Подъезд 1');
    await expect(page.getByRole('button', { name: /Машинное корпуса 1/ })).toContainText('1 комплект ключей');
  });

  test('a lift a colleague adds appears on an open lifts page without a reload', async ({ page }) => {
    const id = await objectId(page, 'ЖК Солнечный');
    await openCabinet(page, suite.base, dispatcher, `/cabinet/objects/lifts/?id=${id}`);
    await expect(liftRows(page)).toHaveCount(4);
    const { access_token } = await signInThroughApi(page.request, suite.base, admin);
    const added = await page.request.post(`${suite.base}/api/v1/objects/${id}/lifts`, {
      headers: { Authorization: `Bearer ${access_token}` },
      data: { lifts: [{ location: 'Корпус 3, подъезд 5', factoryNumber: '0000451' }] },
    });
    expect(added.ok(), await added.text()).toBe(true);
    await expect(liftRows(page)).toHaveCount(5);
    await expect(liftRows(page).last()).toContainText('Зав. № 0000451');
  });

  test('a mechanic sees the register without the admin actions', async ({ page }) => {
    const id = await objectId(page, 'ЖК Морской');
    await openCabinet(page, suite.base, mechanic, `/cabinet/objects/lifts/?id=${id}`);
    await expect(liftRows(page)).toHaveCount(7);
    await expect(liftRows(page).first().getByRole('cell').nth(2)).toHaveText('1');
    await expect(page.getByRole('button', { name: 'Переместить выше' })).toHaveCount(0);
    await expect(page.getByRole('button', { name: 'Редактировать лифт' })).toHaveCount(0);
    await expect(page.getByRole('button', { name: 'Удалить лифт' })).toHaveCount(0);
    await expect(page.getByRole('button', { name: 'Добавить лифт' })).toHaveCount(0);
    await expect(page.getByRole('button', { name: 'Несколько' })).toHaveCount(0);

    await page.goto(`${suite.base}/cabinet/objects/view/?id=${id}&tab=rooms`);
    await expect(page.getByRole('button', { name: /Машинное помещение подъездов 1–3/ })).toBeVisible();
    await expect(page.getByRole('button', { name: 'Добавить' })).toHaveCount(0);
    await expect(page.getByRole('link', { name: 'Управление лифтами' })).toHaveCount(0);
    await expect(page.getByRole('link', { name: 'Изменить объект' })).toHaveCount(0);
    await expect(page.getByRole('link', { name: 'Выдачи ключей' })).toBeVisible();

    await page.goto(`${suite.base}/cabinet/objects/`);
    await expect(page.getByTestId('object-row').first()).toBeVisible();
    await expect(page.getByRole('link', { name: 'Импорт объектов' })).toHaveCount(0);
  });

  test('an object of another company shows an error and none of its data', async ({ page }) => {
    const [other] = await objectsOf(page.request, 'admin@podem.velmo.test');
    expect(other.title).toBe('Дом на Ленина');
    await openCabinet(page, suite.base, admin, `/cabinet/objects/view/?id=${other.id}`);
    await expect(page.getByRole('alert')).toBeVisible();
    await expect(page.getByRole('button', { name: 'Повторить' })).toBeVisible();
    await expect(page.getByText('Дом на Ленина')).toHaveCount(0);
    await expect(page.getByText('г. Ставрополь, ул. Ленина, 301')).toHaveCount(0);
    await expect(page.getByRole('tablist', { name: 'Разделы объекта' })).toHaveCount(0);

    await page.goto(`${suite.base}/cabinet/objects/lift/?id=${other.id}&liftId=x`);
    await expect(page.getByRole('alert')).toBeVisible();
    await expect(page.getByText('Подъезд 1')).toHaveCount(0);
  });
});
