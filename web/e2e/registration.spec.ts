import type { Page } from '@playwright/test';
import { expect, test } from './harness/fixtures';
import { startLocalServer, type RunningServer } from './harness/localServer';
import { outboxFiles, readOutbox, waitForMail } from './harness/outbox';

// Registration, the password pages and joining a team by link, against the local Service API with its
// demo seed (registration and company creation on, a team link per company, one invitation in the outbox).
const demoPassword = 'velmo-demo';

test.describe('registration and joining', () => {
  let server: RunningServer;
  test.beforeAll(async () => {
    server = await startLocalServer();
  });
  test.afterAll(async () => {
    await server?.stop();
  });

  const api = async (path: string, body?: unknown, token?: string) => {
    const response = await fetch(`${server.baseUrl}/api/v1${path}`, {
      method: body === undefined ? 'GET' : 'POST',
      headers: {
        ...(body === undefined ? {} : { 'Content-Type': 'application/json' }),
        ...(token ? { Authorization: `Bearer ${token}` } : {}),
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    return { status: response.status, json: text ? JSON.parse(text) : {} };
  };
  const teamLinkOf = async (login: string) => {
    const signIn = await api('/auth/login', { login, password: demoPassword });
    return (await api('/company/team-link', undefined, signIn.json.access_token)).json.token as string;
  };

  const storedSession = async (page: Page) => {
    const { origins } = await page.context().storageState();
    const entry = origins
      .find((o) => o.origin === server.baseUrl)
      ?.localStorage.find((item) => item.name === 'velmo-auth-v2');
    return entry ? JSON.parse(entry.value).sessions[0] : null;
  };

  const heading = (page: Page, name: string) => page.getByRole('heading', { level: 1, name });

  const typeCode = async (page: Page, code: string) => {
    await page.getByLabel('Цифра 1 из 6').click();
    await page.keyboard.type(code);
  };

  const codeFrom = async (to: string, seen: ReadonlySet<string>) => {
    const mail = await waitForMail(server.dataDir, to, seen);
    const code = /\b(\d{6})\b/.exec(mail.text)?.[1];
    expect(code, `a code in the mail to ${to}`).toBeDefined();
    return code!;
  };

  /** From the first sign-in step through the role to the e-mail and password step. */
  const startRegistration = async (page: Page, role: 'Сотрудник организации' | 'Подключить компанию') => {
    await page.goto(`${server.baseUrl}/login/`);
    await page.getByRole('button', { name: 'Регистрация' }).click();
    await expect(heading(page, 'Выбор роли')).toBeVisible();
    await page.getByRole('radio', { name: new RegExp(role) }).check();
    await page.getByRole('button', { name: 'Продолжить регистрацию' }).click();
    await expect(heading(page, 'Регистрация')).toBeVisible();
    await expect(page.getByText(role, { exact: false }).first()).toBeVisible();
  };

  const fillSignup = async (page: Page, name: string, email: string, password: string) => {
    await page.getByLabel('Имя и фамилия').fill(name);
    await page.getByLabel('Почта').fill(email);
    await page.getByLabel('Пароль', { exact: true }).fill(password);
    await page.getByRole('button', { name: 'Получить код' }).click();
  };

  test('a staff member registers with the code from the outbox; passwords are limited to 72 bytes', async ({
    page,
  }) => {
    const email = 'staff.new@mail.velmo.test';
    await startRegistration(page, 'Сотрудник организации');
    await fillSignup(page, 'Вера Смирнова', email, 'ж'.repeat(36) + '1');
    await expect(page.getByRole('alert')).toHaveText(
      'Пароль слишком длинный. Используйте более короткий пароль.',
    );

    const seen = outboxFiles(server.dataDir);
    // 36 Cyrillic letters are 72 bytes: the longest password there is.
    await page.getByLabel('Пароль', { exact: true }).fill('ж'.repeat(36));
    await page.getByRole('button', { name: 'Получить код' }).click();
    await expect(heading(page, 'Подтверждение почты')).toBeVisible();
    await expect(page.getByText(`Код отправлен на ${email}.`)).toBeVisible();
    await typeCode(page, await codeFrom(email, seen));

    await expect(heading(page, 'Аккаунт создан')).toBeVisible();
    await expect(page.getByText('Доступ к компании появится после приглашения.')).toBeVisible();
    const signIn = await api('/auth/login', { login: email, password: 'ж'.repeat(36) });
    expect(signIn.json.error).toBe('auth/no_company');
  });

  test('a new company is connected by its INN; an invalid or liquidated INN is refused', async ({ page }) => {
    const email = 'founder@mail.velmo.test';
    await startRegistration(page, 'Подключить компанию');
    const seen = outboxFiles(server.dataDir);
    await fillSignup(page, 'Олег Гусев', email, 'лифты-2026');
    await expect(heading(page, 'Подтверждение почты')).toBeVisible();
    await typeCode(page, await codeFrom(email, seen));
    await expect(heading(page, 'Подключение компании')).toBeVisible();

    const inn = page.getByLabel('ИНН организации или ИП');
    await inn.fill('77a14-00001');
    await expect(inn).toHaveValue('771400001');
    await inn.pressSequentially('70');
    await expect(inn).toHaveValue('77140000170');
    await page.getByRole('button', { name: 'Заполнить по ИНН' }).click();
    await expect(page.getByRole('alert')).toHaveText('Введите ИНН организации или ИП.');

    await inn.fill('2310000035');
    await expect(page.getByRole('alert')).toHaveText('Деятельность прекращена. Проверьте ИНН.');
    await page.getByRole('button', { name: 'Создать компанию' }).click();
    await expect(page.getByRole('alert')).toHaveText('Проверьте ИНН организации или ИП.');

    await inn.fill('7714000017');
    await expect(page.getByText('Реквизиты заполнены. Проверьте данные.')).toBeVisible();
    await expect(page.getByLabel('Название компании')).toHaveValue('ООО «Лифт-Контроль»');
    await expect(page.getByLabel('Руководитель, ФИО')).toHaveValue('Гусев Олег Викторович');
    await page.getByText('Реквизиты компании').click();
    await expect(page.getByLabel('Юридический адрес')).toHaveValue(/ул\. Правды/);
    await page.getByRole('button', { name: 'Создать компанию' }).click();

    await expect(page).toHaveURL(`${server.baseUrl}/cabinet/`);
    const session = await storedSession(page);
    expect(session.user).toMatchObject({ email, companyName: 'ООО «Лифт-Контроль»' });
  });

  test('a code sign-in without a company leads to connecting one with the same code', async ({ page }) => {
    const email = 'nocompany@velmo.test';
    await page.goto(`${server.baseUrl}/login/`);
    const seen = outboxFiles(server.dataDir);
    await page.getByLabel('Почта').fill(email);
    await page.getByRole('button', { name: 'Получить код' }).click();
    await expect(heading(page, 'Код из письма')).toBeVisible();
    await typeCode(page, await codeFrom(email, seen));

    await expect(heading(page, 'Подключение компании')).toBeVisible();
    await page.getByLabel('ИНН организации или ИП').fill('5408000020');
    await expect(page.getByText('Данные заполнены. Юридический адрес можно указать вручную.')).toBeVisible();
    await page.getByLabel('Имя и фамилия').fill('Татьяна Белова');
    await page.getByRole('button', { name: 'Создать компанию' }).click();

    await expect(page).toHaveURL(`${server.baseUrl}/cabinet/`);
    expect((await storedSession(page)).user).toMatchObject({
      email,
      companyName: 'ООО «Сибирские подъемники»',
    });
  });

  test('a reset link sets a new password once', async ({ page }) => {
    const email = 'mechanic2@demo.velmo.test';
    const seen = outboxFiles(server.dataDir);
    expect((await api('/auth/forgot-password', { email })).status).toBe(204);
    const link = /(\/reset-password\/\?token=[A-Za-z0-9_-]+)/.exec(
      (await waitForMail(server.dataDir, email, seen)).text,
    )![1];

    await page.goto(`${server.baseUrl}${link}`);
    await expect(heading(page, 'Новый пароль')).toBeVisible();
    await expect(page).toHaveURL(`${server.baseUrl}/reset-password/`);
    await page.getByLabel('Пароль', { exact: true }).fill('новый-пароль-1');
    await page.getByLabel('Пароль еще раз').fill('новый-пароль-2');
    await page.getByRole('button', { name: 'Сохранить пароль' }).click();
    await expect(page.getByRole('alert')).toHaveText('Пароли не совпадают.');
    await page.getByLabel('Пароль еще раз').fill('новый-пароль-1');
    await page.getByRole('button', { name: 'Сохранить пароль' }).click();
    await expect(page).toHaveURL(`${server.baseUrl}/cabinet/`);
    expect((await storedSession(page)).user.email).toBe(email);

    await page.goto(`${server.baseUrl}${link}`);
    await page.getByLabel('Пароль', { exact: true }).fill('еще-пароль-3');
    await page.getByLabel('Пароль еще раз').fill('еще-пароль-3');
    await page.getByRole('button', { name: 'Сохранить пароль' }).click();
    await expect(page.getByRole('alert')).toHaveText(/^Ссылка уже использована или устарела\./);
  });

  test('a reset for an account with an authenticator ends on the done screen', async ({ page }) => {
    const email = 'chief@demo.velmo.test';
    const seen = outboxFiles(server.dataDir);
    await api('/auth/forgot-password', { email });
    const link = /(\/reset-password\/\?token=[A-Za-z0-9_-]+)/.exec(
      (await waitForMail(server.dataDir, email, seen)).text,
    )![1];
    await page.goto(`${server.baseUrl}${link}`);
    await page.getByLabel('Пароль', { exact: true }).fill('шеф-пароль-7');
    await page.getByLabel('Пароль еще раз').fill('шеф-пароль-7');
    await page.getByRole('button', { name: 'Сохранить пароль' }).click();
    await expect(heading(page, 'Готово')).toBeVisible();
    await expect(page.getByText('Пароль обновлен. Войдите с новым паролем.')).toBeVisible();
    await expect(page.getByRole('button', { name: 'Войти' })).toBeVisible();
  });

  test('an invitation sets the password and signs in', async ({ page }) => {
    const email = 'newcomer@demo.velmo.test';
    const mail = readOutbox(server.dataDir).find((m) => m.to === email && m.kind === 'invitation');
    expect(mail, 'the seeded invitation').toBeDefined();
    const token = /\/accept-invite\/\?token=([A-Za-z0-9_-]+)/.exec(mail!.text)![1];

    await page.goto(`${server.baseUrl}/accept-invite/?token=${token}`);
    await expect(heading(page, 'Создайте пароль и войдите')).toBeVisible();
    await expect(page).toHaveURL(`${server.baseUrl}/accept-invite/`);
    await page.getByLabel('Пароль', { exact: true }).fill('12345');
    await page.getByRole('button', { name: 'Создать пароль и войти' }).click();
    await expect(page.getByRole('alert')).toHaveText('Пароль должен быть не короче 6 символов.');
    await page.getByLabel('Пароль', { exact: true }).fill('приглашение-1');
    await page.getByLabel('Пароль еще раз').fill('приглашение-1');
    await page.getByRole('button', { name: 'Создать пароль и войти' }).click();
    await expect(page).toHaveURL(`${server.baseUrl}/cabinet/`);
    expect(await storedSession(page)).toMatchObject({ company: 'demo', user: { email } });
  });

  test('a brand-new address joins by the team link; the token never reaches a server', async ({ page }) => {
    const token = await teamLinkOf('admin@demo.velmo.test');
    const urls: string[] = [];
    page.on('request', (request) => urls.push(request.url()));
    const email = 'joiner@mail.velmo.test';

    await page.goto(`${server.baseUrl}/join/#token=${token}`);
    await expect(page.getByText('ООО «Лифт-Сервис Юг»')).toBeVisible();
    await expect(page.getByText('Роль в компании')).toBeVisible();
    await expect(page.getByText('Механик')).toBeVisible();
    await page.getByRole('button', { name: 'Получить код' }).click();
    await expect(page.getByRole('alert')).toHaveText('Укажите имя, фамилию и почту.');
    const seen = outboxFiles(server.dataDir);
    await page.getByLabel('Имя и фамилия').fill('Глеб Новиков');
    await page.getByLabel('Почта').fill(email);
    await page.getByRole('button', { name: 'Получить код' }).click();
    await expect(page.getByText(/Новый код через \d+ с/)).toBeVisible();
    await typeCode(page, await codeFrom(email, seen));

    await expect(page).toHaveURL(`${server.baseUrl}/cabinet/`);
    expect(await storedSession(page)).toMatchObject({
      company: 'demo',
      user: { email, name: 'Глеб Новиков' },
    });
    expect(urls.some((url) => url.includes(token))).toBe(false);
  });

  test('"/join/" without a token, with a disabled link, and a changed fragment starting over', async ({
    page,
  }) => {
    await page.goto(`${server.baseUrl}/join/`);
    await expect(
      page.getByText('В ссылке нет приглашения. Полную ссылку выдает руководитель компании.'),
    ).toBeVisible();
    await expect(page.getByRole('button', { name: 'Перейти ко входу' })).toBeVisible();

    const disabled = await teamLinkOf('admin@podem.velmo.test');
    await page.goto(`${server.baseUrl}/join/#token=${disabled}`);
    await expect(page.getByRole('alert')).toHaveText(
      'Ссылка больше не действует. Новую ссылку выдает руководитель компании.',
    );

    await page.evaluate(
      (t) => (window.location.hash = `token=${t}`),
      await teamLinkOf('admin@demo.velmo.test'),
    );
    await expect(page.getByText('ООО «Лифт-Сервис Юг»')).toBeVisible();
    await expect(page.getByRole('alert')).toHaveCount(0);
    await expect(page.getByLabel('Имя и фамилия')).toBeVisible();
  });
});
