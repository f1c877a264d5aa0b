import type { Page } from '@playwright/test';
import { openCabinet, signInThroughApi, signInToCabinet } from './harness/cabinetSession';
import { expect, test } from './harness/fixtures';
import { useSuiteServer } from './harness/suiteServer';
import { decryptPush, startPushStandIn, subscriberKeys, verifyVapid } from './harness/pushStandIn';

// The notification centre, the settings pages and Web Push against their own local Service API:
// the tests read, delete and add notifications and change company settings.

const bell = (page: Page) => page.getByRole('button', { name: /^Уведомления/ });
const panel = (page: Page) => page.getByRole('dialog', { name: 'Уведомления' });
const status = (page: Page) => panel(page).getByRole('status');

const tokenOf = (page: Page) =>
  page.evaluate(() => JSON.parse(localStorage.getItem('velmo-auth-v2')!).sessions[0].accessToken as string);

/**
 * Headless Chromium reaches no push service, so the page's push manager is replaced by one that
 * hands out a subscription to the loopback stand-in with keys the test holds. The subscription
 * survives reloads in browser storage, as a real one would.
 */
function fakePushManager(subscription: { endpoint: string; p256dh: string; auth: string }) {
  const storageKey = 'test-push-subscription';
  const decode = (text: string) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0)).buffer;
  const encode = (buffer: ArrayBuffer) => btoa(String.fromCharCode(...new Uint8Array(buffer)));
  const make = (key: ArrayBuffer) => ({
    endpoint: subscription.endpoint,
    expirationTime: null,
    options: { userVisibleOnly: true, applicationServerKey: key },
    toJSON: () => ({
      endpoint: subscription.endpoint,
      keys: { p256dh: subscription.p256dh, auth: subscription.auth },
    }),
    unsubscribe: async () => {
      localStorage.removeItem(storageKey);
      return true;
    },
  });
  PushManager.prototype.getSubscription = async function getSubscription() {
    const stored = localStorage.getItem(storageKey);
    return (stored ? make(decode(stored)) : null) as unknown as PushSubscription;
  };
  PushManager.prototype.subscribe = async function subscribe(options?: PushSubscriptionOptionsInit) {
    const raw = options?.applicationServerKey as Uint8Array;
    const key = raw.buffer.slice(raw.byteOffset, raw.byteOffset + raw.byteLength) as ArrayBuffer;
    localStorage.setItem(storageKey, encode(key));
    return make(key) as unknown as PushSubscription;
  };
}

test.describe('notifications', () => {
  const suite = useSuiteServer(['--test-control']);

  async function openCabinetHome(page: Page, login: string) {
    await openCabinet(page, suite.base, login, '/cabinet/');
    await expect(bell(page)).toBeVisible();
  }

  test('the bell counts the unread; one is read, then all, and that holds after a reload', async ({
    page,
  }) => {
    await openCabinetHome(page, 'dispatcher@demo.velmo.test');
    await expect(bell(page)).toHaveAccessibleName('Уведомления, непрочитанных: 3');
    await expect(page.getByTestId('notification-badge')).toHaveText('3');

    await bell(page).click();
    await expect(status(page)).toHaveText('Непрочитанных: 3');
    const rows = panel(page).getByRole('listitem');
    await rows.first().getByRole('button', { name: 'Прочитать' }).click();
    await expect(status(page)).toHaveText('Непрочитанных: 2');
    await expect(page.getByTestId('notification-badge')).toHaveText('2');

    await panel(page).getByRole('button', { name: 'Прочитать все' }).click();
    await expect(status(page)).toHaveText('Все прочитано');
    await expect(page.getByTestId('notification-badge')).toHaveCount(0);
    await expect(panel(page).getByRole('button', { name: 'Прочитать все' })).toHaveCount(0);

    await page.keyboard.press('Escape');
    await expect(panel(page)).toHaveCount(0);

    await page.reload();
    await expect(bell(page)).toHaveAccessibleName('Уведомления');
    await bell(page).click();
    await expect(status(page)).toHaveText('Все прочитано');
    await expect(panel(page).getByText('Не прочитано')).toHaveCount(0);
    await panel(page).getByRole('button', { name: 'Закрыть уведомления' }).click();
    await expect(panel(page)).toHaveCount(0);
  });

  test('"Удалить прочитанные" removes the read ones but the one whose delete fails, and says so', async ({
    page,
  }) => {
    await openCabinetHome(page, 'director@demo.velmo.test');
    await bell(page).click();
    const rows = panel(page).getByRole('listitem');
    await expect(status(page)).toHaveText('Непрочитанных: 3');
    expect(await rows.count()).toBeGreaterThan(4);
    // The oldest read notification: its delete is refused.
    const kept = (await rows.last().getAttribute('aria-label'))!;
    const listed = await page.evaluate(async () => {
      const state = JSON.parse(localStorage.getItem('velmo-auth-v2')!);
      const token = state.sessions[0].accessToken;
      const answer = await fetch('/api/v1/notifications?limit=50', {
        headers: { Authorization: `Bearer ${token}` },
      });
      return (await answer.json()).notifications as { id: string; title: string }[];
    });
    const failing = listed.find((n) => n.title === kept)!.id;
    await page.route(`**/api/v1/notifications/${failing}`, (route) =>
      route.request().method() === 'DELETE'
        ? route.fulfill({ status: 500, json: { code: 'internal', message: 'Сбой' } })
        : route.continue(),
    );

    await panel(page).getByRole('button', { name: 'Удалить прочитанные' }).click();
    await expect(panel(page).getByText('Не удалось изменить уведомления. Повторите действие.')).toBeVisible();
    await expect(rows).toHaveCount(4);
    await expect(rows.last()).toHaveAttribute('aria-label', kept);
    await expect(status(page)).toHaveText('Непрочитанных: 3');

    // The server agrees: the four deleted ones are gone, the refused one is still there.
    await page.unroute(`**/api/v1/notifications/${failing}`);
    await page.reload();
    await bell(page).click();
    await expect(rows).toHaveCount(4);
    await expect(panel(page).getByRole('listitem', { name: kept, exact: true })).toBeVisible();

    // Deleting a row hands the focus to the row that takes its place.
    const second = (await rows.nth(1).getAttribute('aria-label'))!;
    const first = (await rows.first().getAttribute('aria-label'))!;
    await panel(page)
      .getByRole('button', { name: `Удалить уведомление: ${first}` })
      .click();
    await expect(rows).toHaveCount(3);
    await expect(panel(page).getByRole('listitem', { name: second, exact: true })).toBeFocused();
  });

  test('a failed load shows its retry; a person without notifications sees the empty state', async ({
    page,
  }) => {
    await page.route('**/api/v1/notifications?*', (route) => route.fulfill({ status: 503, json: {} }));
    await openCabinetHome(page, 'mechanic2@demo.velmo.test');
    await bell(page).click();
    await expect(status(page)).toHaveText('Уведомления недоступны');
    await expect(panel(page).getByText('Не удалось загрузить уведомления.')).toBeVisible();
    await page.unroute('**/api/v1/notifications?*');
    await panel(page).getByRole('button', { name: 'Повторить' }).click();
    await expect(status(page)).toHaveText('Непрочитанных: 3');
    await expect(panel(page).getByText('Не удалось загрузить уведомления.')).toHaveCount(0);

    const other = await page.context().newPage();
    await openCabinetHome(other, 'admin@podem.velmo.test');
    await bell(other).click();
    await expect(panel(other).getByText('Уведомлений нет')).toBeVisible();
    await expect(panel(other).getByText('Уведомления о работе компании появятся здесь.')).toBeVisible();
    await panel(other)
      .getByRole('tab', { name: /Непрочитанные/ })
      .click();
    await expect(panel(other).getByText('Все прочитано')).toHaveCount(2);
  });

  test('a new notification sounds once with two tabs open, and nothing sounds on the first load', async ({
    context,
    page,
  }) => {
    // Every unmuted playback is counted in this browser, whichever tab played it.
    await context.addInitScript(() => {
      HTMLMediaElement.prototype.play = function play(this: HTMLMediaElement) {
        if (!this.muted) {
          const played = JSON.parse(localStorage.getItem('test-played') ?? '[]') as string[];
          played.push(new URL(this.src).pathname);
          localStorage.setItem('test-played', JSON.stringify(played));
        }
        return Promise.resolve();
      };
    });
    const played = () => page.evaluate(() => JSON.parse(localStorage.getItem('test-played') ?? '[]'));
    await openCabinetHome(page, 'mechanic1@demo.velmo.test');
    const second = await context.newPage();
    await second.goto(`${suite.base}/cabinet/objects/`);
    await expect(bell(second)).toHaveAccessibleName('Уведомления, непрочитанных: 3');
    await expect(bell(page)).toHaveAccessibleName('Уведомления, непрочитанных: 3');
    expect(await played()).toEqual([]);

    const added = await page.request.post(`${suite.base}/api/v1/_test/notifications`, {
      data: { login: 'mechanic1@demo.velmo.test', company: 'demo', kind: 'plan', title: 'План ТО обновлен' },
    });
    expect(added.ok(), await added.text()).toBe(true);
    // Both tabs hear of it on the live channel at the same moment and load it.
    await expect(bell(page)).toHaveAccessibleName('Уведомления, непрочитанных: 4');
    await expect(bell(second)).toHaveAccessibleName('Уведомления, непрочитанных: 4');
    await expect.poll(played).toEqual(['/sounds/notification.wav']);
    // Later loads of the same notification stay silent.
    await page.reload();
    await bell(page).click();
    await expect(status(page)).toHaveText('Непрочитанных: 4');
    await page.waitForTimeout(500);
    expect(await played()).toEqual(['/sounds/notification.wav']);
  });

  test('a notification type switched off is kept; a failing save puts the old value back', async ({
    page,
  }) => {
    await openCabinet(page, suite.base, 'admin@demo.velmo.test', '/cabinet/settings/');
    const reactions = page.getByRole('switch', { name: 'Реакции на сообщения' });
    await expect(reactions).toBeChecked();
    await reactions.click();
    await expect(page.getByText('Настройка сохранена')).toBeVisible();
    await expect(reactions).not.toBeChecked();
    await page.reload();
    await expect(reactions).not.toBeChecked();

    await page.route('**/api/v1/users/me/notification-preferences', (route) =>
      route.request().method() === 'PATCH'
        ? route.fulfill({ status: 500, json: { code: 'internal' } })
        : route.continue(),
    );
    const groups = page.getByRole('switch', { name: 'Текст в группах' });
    await expect(groups).toBeChecked();
    await groups.click();
    await expect(page.getByText('Не удалось сохранить настройку. Повторите выбор')).toBeVisible();
    await expect(groups).toBeChecked();

    // The theme is the frame's appearance setting.
    await page.getByRole('radio', { name: 'Светлая' }).check();
    await expect(page.locator('html')).toHaveAttribute('data-theme', 'light');
    expect(await page.evaluate(() => localStorage.getItem('theme'))).toBe('light');
  });

  test('the alert rules are saved one by one; a dispatcher is refused', async ({ page }) => {
    test.slow();
    await openCabinet(page, suite.base, 'admin@demo.velmo.test', '/cabinet/settings/');
    await page.getByRole('link', { name: 'Правила оповещений' }).click();
    await expect(page).toHaveURL(/\/cabinet\/settings\/notifications\/$/);
    const master = page.getByRole('switch', { name: 'Упреждающие оповещения' });
    await expect(master).toBeChecked();
    const dispatcherRole = page.getByRole('switch', { name: 'Оповещения для роли: Диспетчер' });
    await expect(
      page.getByText('Роли не выбраны — оповещения получают все, кто назначает заявки.'),
    ).toBeVisible();
    await dispatcherRole.click();
    await expect(page.getByText('Получатели сохранены')).toBeVisible();
    await expect(page.getByText('Уведомление получат сотрудники выбранных ролей.')).toBeVisible();

    await master.click();
    await expect(page.getByText('Оповещения выключены')).toBeVisible();
    await expect(page.getByText('Выключены. Оповещения не отправляются')).toBeVisible();
    await expect(page.getByRole('switch', { name: 'Нарушение SLA' })).toBeDisabled();

    await page.reload();
    await expect(master).not.toBeChecked();
    await expect(dispatcherRole).toBeChecked();
    // Performers are not offered as recipients.
    await expect(page.getByRole('switch', { name: /Оповещения для роли: Механик/ })).toHaveCount(0);

    const dispatcher = await page.context().browser()!.newPage();
    await openCabinet(
      dispatcher,
      suite.base,
      'dispatcher@demo.velmo.test',
      '/cabinet/settings/notifications/',
    );
    await expect(dispatcher.getByText('Недостаточно прав')).toBeVisible();
    await expect(
      dispatcher.getByText('Для настройки оповещений требуется право «Настраивать компанию».'),
    ).toBeVisible();
    await dispatcher.goto(`${suite.base}/cabinet/settings/`);
    await expect(dispatcher.getByRole('heading', { name: 'Типы уведомлений' })).toBeVisible();
    await expect(dispatcher.getByRole('main').getByRole('link', { name: 'Правила оповещений' })).toHaveCount(
      0,
    );
    await dispatcher.close();
  });

  test('Web Push: the subscription reaches the server, a push arrives encrypted and signed, and it ends with the switch and the sign-out', async ({
    context,
    page,
  }) => {
    test.slow();
    const standIn = await startPushStandIn();
    try {
      const keys = subscriberKeys();
      const endpoint = `${standIn.origin}/push/${Date.now()}`;
      await context.grantPermissions(['notifications'], { origin: suite.base });
      await context.addInitScript(fakePushManager, { endpoint, p256dh: keys.p256dh, auth: keys.authText });
      const subscribed = page.waitForResponse(
        (r) => r.url().endsWith('/users/me/web-push-subscription') && r.request().method() === 'POST',
      );
      const signIn = await openCabinet(page, suite.base, 'mechanic2@demo.velmo.test', '/cabinet/');
      expect((await subscribed).status()).toBe(200);
      expect(await page.evaluate(() => JSON.parse(localStorage.getItem('velmo-webpush-v1')!))).toEqual({
        [`${signIn.user.id}:demo`]: { endpoint, at: expect.any(Number) },
      });

      const sendTestPush = async (token: string) => {
        const answer = await page.request.post(`${suite.base}/api/v1/_test/web-push`, {
          headers: { Authorization: `Bearer ${token}` },
          data: {
            chat_id: 'chat-7',
            message_id: 'm-1',
            title: 'Марина Ковалева',
            body: 'Лифт остановлен',
            unread: 2,
            direct: true,
          },
        });
        expect(answer.ok(), await answer.text()).toBe(true);
        return ((await answer.json()) as { deliveries: { endpoint: string; status: number }[] }).deliveries;
      };
      expect(await sendTestPush(await tokenOf(page))).toEqual([
        expect.objectContaining({ endpoint, status: 201 }),
      ]);
      const push = standIn.received.at(-1)!;
      expect(push.headers['content-encoding']).toBe('aes128gcm');
      const message = JSON.parse(decryptPush(push.body, keys));
      expect(message).toMatchObject({
        type: 'chat_message',
        chat_id: 'chat-7',
        message_id: 'm-1',
        title: 'Марина Ковалева',
        body: 'Лифт остановлен',
        account_id: String(signIn.user.id),
        company: 'demo',
        unread: 2,
        icon: '/push/chat-icon-192.png',
      });
      expect(JSON.stringify(message)).not.toContain(await tokenOf(page));
      const { publicKey } = (await (
        await page.request.get(`${suite.base}/api/v1/users/me/web-push-key`, {
          headers: { Authorization: `Bearer ${await tokenOf(page)}` },
        })
      ).json()) as { publicKey: string };
      const claims = verifyVapid(push.headers.authorization, publicKey);
      expect(claims.aud).toBe(standIn.origin);
      expect(claims.exp).toEqual(expect.any(Number));
      expect(claims.sub).toEqual(expect.any(String));

      // The browser switch: nothing stored reads on; off drops the subscription, on brings it back.
      await page.goto(`${suite.base}/cabinet/settings/`);
      const browserSwitch = page.getByRole('switch', { name: 'Уведомления в браузере' });
      await expect(browserSwitch).toBeChecked();
      const dropped = page.waitForResponse(
        (r) => r.url().endsWith('/users/me/web-push-subscription') && r.request().method() === 'DELETE',
      );
      await browserSwitch.click();
      expect((await dropped).status()).toBe(204);
      expect(await sendTestPush(await tokenOf(page))).toEqual([]);
      const again = page.waitForResponse(
        (r) => r.url().endsWith('/users/me/web-push-subscription') && r.request().method() === 'POST',
      );
      await browserSwitch.click();
      expect((await again).status()).toBe(200);
      expect(await sendTestPush(await tokenOf(page))).toHaveLength(1);

      // Signing out removes it with the account's own token before the token ends.
      const signedOut = page.waitForRequest(
        (r) => r.url().endsWith('/users/me/web-push-subscription') && r.method() === 'DELETE',
      );
      await page.getByRole('button', { name: /^Аккаунт/ }).click();
      await page.getByRole('menuitem', { name: 'Выйти' }).click();
      expect(JSON.parse((await signedOut).postData() ?? '{}')).toEqual({ endpoint });
      await page.waitForURL(/\/login\//);
      expect(await page.evaluate(() => localStorage.getItem('velmo-webpush-v1'))).toBe('{}');
      const back = await signInThroughApi(page.request, suite.base, 'mechanic2@demo.velmo.test');
      expect(await sendTestPush(back.access_token)).toEqual([]);
    } finally {
      await standIn.stop();
    }
  });

  test('the worker shows a chat banner only when no cabinet window is in front or showing that chat', async ({
    context,
    page,
  }) => {
    test.slow();
    await context.grantPermissions(['notifications'], { origin: suite.base });
    await signInToCabinet(page, suite.base, 'uk@demo.velmo.test');
    const cdp = await context.newCDPSession(page);
    const registrations: { registrationId: string; scopeURL: string }[] = [];
    cdp.on('ServiceWorker.workerRegistrationUpdated', (event) => registrations.push(...event.registrations));
    await cdp.send('ServiceWorker.enable');
    await page.goto(`${suite.base}/cabinet/chat/view/?id=chat-5`);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await expect
      .poll(() => registrations.find((r) => r.scopeURL === `${suite.base}/cabinet/`)?.registrationId)
      .toBeTruthy();
    const registrationId = registrations.find((r) => r.scopeURL === `${suite.base}/cabinet/`)!.registrationId;
    const deliver = (message: object) =>
      cdp.send('ServiceWorker.deliverPushMessage', {
        origin: suite.base,
        registrationId,
        data: JSON.stringify(message),
      });
    const shown = () =>
      page.evaluate(async () => {
        const registration = await navigator.serviceWorker.getRegistration('/cabinet/');
        const list = (await registration?.getNotifications()) ?? [];
        return list.map((n) => ({ title: n.title, body: n.body, tag: n.tag, data: n.data }));
      });
    const chatPush = (chatId: string, title: string) => ({
      type: 'chat_message',
      chat_id: chatId,
      message_id: 'm-9',
      title,
      body: 'Нужен ключ от машинного помещения',
      account_id: '6',
      company: 'demo',
      unread: 1,
      sent_at: Date.now(),
    });

    // The cabinet shows this chat: no banner.
    await deliver(chatPush('chat-5', 'Дмитрий Орлов'));
    await page.waitForTimeout(500);
    expect(await shown()).toEqual([]);
    // Leave the cabinet: now a banner shows, and pushes of another type are ignored.
    await page.goto(`${suite.base}/download/`);
    await deliver({ type: 'something_else', chat_id: 'chat-1' });
    await deliver(chatPush('chat-9', 'Сергей Петров'));
    await expect.poll(shown).toEqual([
      {
        title: 'Сергей Петров',
        body: 'Нужен ключ от машинного помещения',
        tag: 'chat-9',
        data: { chatId: 'chat-9', messageId: 'm-9', account: '6', company: 'demo' },
      },
    ]);
  });
});
