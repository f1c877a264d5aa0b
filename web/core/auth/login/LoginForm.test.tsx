// The sign-in page with the Service API faked at fetch and the browser's own interfaces (WebAuthn,
// page loads, the viewport) replaced at their boundary.
import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  fakeServer,
  jsonResponse,
  resetBrowser,
  signInResult,
  storedAccounts,
  type SentRequest,
} from '../../../test/clientHarness';
import { FakeShell } from '../../../test/fakeShell';

type Answer = Response | Promise<Response>;
type Routes = Record<string, (request: SentRequest) => Answer>;

const noMethods = {
  companyCreation: false,
  emailRegistration: false,
  yandex: false,
  yandexWeb: false,
  yandexClientId: '',
  yandexRedirectUri: '',
  max: false,
};

/** A fake Service API answering by "METHOD /path" (query left out); unknown calls fail the test. */
function serve(routes: Routes, methods: Partial<typeof noMethods> = {}) {
  return fakeServer((request) => {
    const key = `${request.method} ${request.path.split('?')[0]}`;
    if (key === 'GET /auth/methods') return jsonResponse(200, { ...noMethods, ...methods });
    const handler = routes[key];
    if (!handler) throw new Error(`unexpected call ${key}`);
    return handler(request);
  });
}

async function openPage(search = '', { wide = false } = {}) {
  window.history.replaceState(null, '', `/login/${search}`);
  vi.stubGlobal(
    'matchMedia',
    vi.fn((query: string) => ({
      matches: wide,
      media: query,
      addEventListener: () => {},
      removeEventListener: () => {},
    })),
  );
  vi.resetModules();
  const { pageNavigation } = await import('../pageNavigation');
  const replace = vi.spyOn(pageNavigation, 'replace').mockImplementation(() => {});
  const load = vi.spyOn(pageNavigation, 'load').mockImplementation(() => {});
  const { default: LoginForm } = await import('./LoginForm');
  const user = userEvent.setup({ delay: null });
  render(<LoginForm />);
  return { replace, load, user };
}

const heading = () => screen.getByRole('heading', { level: 1 });
const alertText = () => screen.getByRole('alert').textContent;

// Whole flows through a rendered page; a loaded machine needs more than the default five seconds.
vi.setConfig({ testTimeout: 20_000 });

beforeEach(resetBrowser);
afterEach(resetBrowser);

describe('e-mail code', () => {
  it('asks for an e-mail, sends the code, counts down, and signs in to the next page', async () => {
    const server = serve({
      'POST /auth/login/request-code': () => jsonResponse(204),
      'POST /auth/login/verify-code': () => jsonResponse(200, signInResult('u1', 'demo', 'x')),
    });
    const { user, replace } = await openPage('?next=%2Fcabinet%2Ftickets%2F%3Fadd%3D1');

    await user.type(screen.getByLabelText('Почта'), 'ivan');
    await user.click(screen.getByRole('button', { name: 'Получить код' }));
    expect(alertText()).toBe('Введите адрес почты, например ivan@company.ru.');
    expect(screen.getByLabelText('Почта')).toHaveFocus();
    expect(server.to('/auth/login/request-code')).toHaveLength(0);

    await user.type(screen.getByLabelText('Почта'), '@lift.ru');
    await user.click(screen.getByRole('button', { name: 'Получить код' }));
    await waitFor(() => expect(heading()).toHaveTextContent('Код из письма'));
    expect(heading()).toHaveFocus();
    expect(screen.getByText(/код отправлен на ivan@lift\.ru\./)).toBeInTheDocument();
    expect(screen.getByText('Повторная отправка через 1:00')).toBeInTheDocument();
    expect(server.to('/auth/login/request-code')[0].body).toEqual({ email: 'ivan@lift.ru' });

    await user.click(screen.getByRole('button', { name: 'Войти' }));
    expect(alertText()).toBe('Введите код подтверждения.');

    await user.type(screen.getByLabelText('Цифра 1 из 6'), '123456');
    await waitFor(() => expect(replace).toHaveBeenCalledWith('/cabinet/tickets/'));
    expect(server.to('/auth/login/verify-code')[0].body).toEqual({ email: 'ivan@lift.ru', code: '123456' });
    expect(storedAccounts()).toMatchObject({ activeId: 'u1:demo', sessions: [{ accessToken: 'access-x' }] });
  });

  it('keeps the first countdown when the person changes nothing and comes back within the minute', async () => {
    const server = serve({ 'POST /auth/login/request-code': () => jsonResponse(204) });
    const { user } = await openPage();
    await user.type(screen.getByLabelText('Почта'), 'ivan@lift.ru');
    await user.click(screen.getByRole('button', { name: 'Получить код' }));
    await screen.findByText('Повторная отправка через 1:00');

    await user.click(screen.getByRole('button', { name: 'Изменить почту' }));
    expect(heading()).toHaveTextContent('Вход в кабинет Velmo');
    await user.click(screen.getByRole('button', { name: 'Получить код' }));
    expect(heading()).toHaveTextContent('Код из письма');
    expect(screen.getByText(/Повторная отправка через (1:00|0:5\d)/)).toBeInTheDocument();
    expect(server.to('/auth/login/request-code')).toHaveLength(1);
  });

  it('shows the Service API refusal and keeps the step', async () => {
    serve({
      'POST /auth/login/request-code': () => jsonResponse(204),
      'POST /auth/login/verify-code': () => jsonResponse(400, { error: 'auth/invalid_code' }),
    });
    const { user, replace } = await openPage();
    await user.type(screen.getByLabelText('Почта'), 'ivan@lift.ru');
    await user.click(screen.getByRole('button', { name: 'Получить код' }));
    await user.type(await screen.findByLabelText('Цифра 1 из 6'), '000000');
    await waitFor(() => expect(alertText()).toBe('Неверный или истекший код. Запросите новый.'));
    expect(heading()).toHaveTextContent('Код из письма');
    expect(replace).not.toHaveBeenCalled();
  });
});

describe('password, second factor and company choice', () => {
  it('chooses a company with the kept password when the answer has no continuation', async () => {
    const server = serve({
      'POST /auth/login': (request) => {
        const body = request.body as { company?: string };
        if (!body.company) {
          return jsonResponse(200, {
            requires_company_selection: true,
            companies: [
              { schema_name: 'demo', company_name: 'ООО «Лифт-Сервис Юг»' },
              { schema_name: 'podem', company_name: 'ООО «Подъем»' },
            ],
          });
        }
        return jsonResponse(200, signInResult('u7', body.company, 'p'));
      },
    });
    const { user, replace } = await openPage();
    await user.click(screen.getByRole('button', { name: 'Войти по паролю' }));
    await user.click(screen.getByRole('button', { name: 'Войти' }));
    expect(alertText()).toBe('Введите почту или логин и пароль.');

    await user.type(screen.getByLabelText('Почта или логин'), 'two@lift.ru');
    await user.type(screen.getByLabelText('Пароль'), 'secret-1');
    await user.click(screen.getByRole('button', { name: 'Войти' }));
    await waitFor(() => expect(heading()).toHaveTextContent('Выбор компании'));
    await user.click(screen.getByRole('button', { name: 'ООО «Подъем»' }));

    await waitFor(() => expect(replace).toHaveBeenCalledWith('/cabinet/'));
    expect(server.to('/auth/login')[1].body).toEqual({
      login: 'two@lift.ru',
      password: 'secret-1',
      company: 'podem',
    });
    expect(storedAccounts()?.activeId).toBe('u7:podem');
  });

  it('takes a recovery code, then the company through the continuation', async () => {
    const server = serve({
      'POST /auth/login': () => jsonResponse(200, { requires_totp: true, totp_token: 'cont-1' }),
      'POST /auth/login/totp': (request) => {
        const body = request.body as Record<string, string>;
        if (body.company) return jsonResponse(200, signInResult('u2', body.company, 't'));
        return jsonResponse(200, {
          requires_company_selection: true,
          totp_token: 'cont-2',
          companies: [{ schema_name: 'demo', company_name: 'Демо' }],
        });
      },
    });
    const { user, replace } = await openPage();
    await user.click(screen.getByRole('button', { name: 'Войти по паролю' }));
    await user.type(screen.getByLabelText('Почта или логин'), 'totp@lift.ru');
    await user.type(screen.getByLabelText('Пароль'), 'secret-1');
    await user.click(screen.getByRole('button', { name: 'Войти' }));

    await waitFor(() => expect(heading()).toHaveTextContent('Подтверждение входа'));
    expect(
      screen.getByText('Введите код из приложения для двухфакторной аутентификации.'),
    ).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Использовать код восстановления' }));
    expect(screen.getByText('Введите один из сохраненных кодов восстановления.')).toBeInTheDocument();
    await user.type(screen.getByLabelText('Код восстановления'), 'abcd-efgh');
    await user.click(screen.getByRole('button', { name: 'Войти' }));

    await user.click(await screen.findByRole('button', { name: 'Демо' }));
    await waitFor(() => expect(replace).toHaveBeenCalledWith('/cabinet/'));
    expect(server.to('/auth/login/totp').map((r) => r.body)).toEqual([
      { totp_token: 'cont-1', recovery_code: 'abcd-efgh' },
      { totp_token: 'cont-2', company: 'demo' },
    ]);
  });

  it('returns to the first step when the continuation has expired', async () => {
    serve({
      'POST /auth/login': () => jsonResponse(200, { requires_totp: true, totp_token: 'cont-1', staff: true }),
      'POST /auth/login/totp': () => jsonResponse(401, { error: 'auth/invalid_totp_token' }),
    });
    const { user } = await openPage();
    await user.click(screen.getByRole('button', { name: 'Войти по паролю' }));
    await user.type(screen.getByLabelText('Почта или логин'), 'ops');
    await user.type(screen.getByLabelText('Пароль'), 'secret-1');
    await user.click(screen.getByRole('button', { name: 'Войти' }));
    await waitFor(() => expect(heading()).toHaveTextContent('Подтверждение входа'));
    // Staff accounts have no recovery codes.
    expect(screen.queryByRole('button', { name: 'Использовать код восстановления' })).toBeNull();
    await user.type(screen.getByLabelText('Цифра 1 из 6'), '111111');
    await waitFor(() => expect(heading()).toHaveTextContent('Вход в кабинет Velmo'));
    expect(alertText()).toBe('Время подтверждения истекло. Войдите заново.');
  });

  it('says the confirmation expired when a company is chosen and no way to send it is left', async () => {
    serve({
      'POST /auth/login/request-code': () => jsonResponse(204),
      'POST /auth/login/verify-code': () =>
        jsonResponse(200, {
          requires_company_selection: true,
          companies: [{ schema_name: 'demo', company_name: 'Демо' }],
        }),
    });
    const { user } = await openPage();
    await user.type(screen.getByLabelText('Почта'), 'ivan@lift.ru');
    await user.click(screen.getByRole('button', { name: 'Получить код' }));
    await user.type(await screen.findByLabelText('Цифра 1 из 6'), '123456');
    await user.click(await screen.findByRole('button', { name: 'Демо' }));
    await waitFor(() => expect(alertText()).toBe('Время подтверждения истекло. Войдите заново.'));
  });
});

describe('passkey', () => {
  function stubWebAuthn(get: (options: CredentialRequestOptions) => Promise<unknown>) {
    vi.stubGlobal('PublicKeyCredential', function PublicKeyCredential() {});
    const spy = vi.fn(get);
    Object.defineProperty(navigator, 'credentials', { value: { get: spy }, configurable: true });
    return spy;
  }
  const begin = (rpId: string) => () =>
    jsonResponse(200, {
      ceremony_id: 'cer-1',
      publicKey: { challenge: 'AQID', rpId, allowCredentials: [{ id: 'BAU', type: 'public-key' }] },
    });

  it('asks the browser with decoded options and sends the assertion in base64url', async () => {
    const get = stubWebAuthn(async () => ({
      id: 'cred-1',
      rawId: new Uint8Array([9, 9]).buffer,
      type: 'public-key',
      response: {
        clientDataJSON: new Uint8Array([1]).buffer,
        authenticatorData: new Uint8Array([2]).buffer,
        signature: new Uint8Array([3]).buffer,
        userHandle: new Uint8Array([4]).buffer,
      },
    }));
    const server = serve({
      'POST /auth/passkey/login/begin': begin('localhost'),
      'POST /auth/passkey/login/finish': () => jsonResponse(200, signInResult('u3', 'demo', 'k')),
    });
    const { user, replace } = await openPage();
    await user.click(screen.getByRole('button', { name: 'Ключ доступа' }));
    expect(screen.getByText('Вход с помощью ключа доступа на устройстве.')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Войти по ключу доступа' }));

    await waitFor(() => expect(replace).toHaveBeenCalledWith('/cabinet/'));
    const options = get.mock.calls[0][0].publicKey!;
    expect([...new Uint8Array(options.challenge as ArrayBuffer)]).toEqual([1, 2, 3]);
    expect([...(options.allowCredentials![0].id as Uint8Array)]).toEqual([4, 5]);
    expect(server.to('/auth/passkey/login/finish')[0].body).toEqual({
      ceremony_id: 'cer-1',
      credential: {
        id: 'cred-1',
        rawId: 'CQk',
        type: 'public-key',
        response: { clientDataJSON: 'AQ', authenticatorData: 'Ag', signature: 'Aw', userHandle: 'BA' },
      },
    });
  });

  it('shows nothing when the person cancels the prompt, and refuses a key of another site', async () => {
    const get = stubWebAuthn(async () => {
      throw new DOMException('cancelled', 'NotAllowedError');
    });
    const routes: Routes = { 'POST /auth/passkey/login/begin': begin('localhost') };
    serve(routes);
    const { user } = await openPage();
    await user.click(screen.getByRole('button', { name: 'Ключ доступа' }));
    await user.click(screen.getByRole('button', { name: 'Войти по ключу доступа' }));
    await waitFor(() => expect(get).toHaveBeenCalled());
    await waitFor(() =>
      expect(screen.getByRole('button', { name: 'Войти по ключу доступа' })).not.toHaveAttribute('aria-busy'),
    );
    expect(screen.queryByRole('alert')).toBeNull();

    routes['POST /auth/passkey/login/begin'] = begin('velmo.ru');
    await user.click(screen.getByRole('button', { name: 'Войти по ключу доступа' }));
    await waitFor(() => expect(alertText()).toBe('Вход по ключу доступа доступен на velmo.ru.'));
    expect(get).toHaveBeenCalledTimes(1);
  });
});

describe('MAX', () => {
  it('shows the deep link as a QR code and signs in when the poll answers with a result', async () => {
    let polls = 0;
    const server = serve(
      {
        'POST /auth/login/max/start': () =>
          jsonResponse(200, {
            token: 'mx-1',
            deepLink: 'https://max.ru/velmo_bot?start=mx-1',
            pollIntervalMs: 100,
          }),
        'GET /auth/login/max/poll': () =>
          ++polls < 2
            ? jsonResponse(200, { status: 'pending' })
            : jsonResponse(200, signInResult('u4', 'demo', 'm')),
      },
      { max: true },
    );
    const { user, replace } = await openPage();
    await user.click(screen.getByRole('button', { name: 'MAX' }));
    expect(screen.getByText('MAX должен быть связан с аккаунтом Velmo.')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Получить QR-код для MAX' }));

    expect(await screen.findByRole('img', { name: 'QR-код для входа через MAX' })).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Открыть MAX' })).toHaveAttribute(
      'href',
      'https://max.ru/velmo_bot?start=mx-1',
    );
    expect(screen.getByText('Ожидание подтверждения в MAX…')).toBeInTheDocument();
    await waitFor(() => expect(replace).toHaveBeenCalledWith('/cabinet/'), { timeout: 5000 });
    expect(server.to('/auth/login/max/poll?token=mx-1')).toHaveLength(2);
  });

  it.each([
    [
      'a link to another host',
      { token: 't', deepLink: 'https://max.ru.evil.example/x' },
      'Не удалось открыть вход через MAX. Повторите позже.',
    ],
    ['no token', { deepLink: 'https://max.ru/x' }, 'Не удалось открыть вход через MAX. Повторите позже.'],
  ])('refuses %s', async (_case, answer, message) => {
    serve({ 'POST /auth/login/max/start': () => jsonResponse(200, answer) }, { max: true });
    const { user } = await openPage();
    await user.click(screen.getByRole('button', { name: 'MAX' }));
    await user.click(screen.getByRole('button', { name: 'Получить QR-код для MAX' }));
    await waitFor(() => expect(alertText()).toBe(message));
    expect(screen.queryByRole('img', { name: 'QR-код для входа через MAX' })).toBeNull();
  });

  it('says so when MAX is off', async () => {
    serve({});
    const { user } = await openPage();
    await user.click(screen.getByRole('button', { name: 'MAX' }));
    await user.click(screen.getByRole('button', { name: 'Получить QR-код для MAX' }));
    await waitFor(() => expect(alertText()).toBe('Вход через MAX сейчас недоступен.'));
  });
});

describe('Yandex ID', () => {
  const yandex = {
    yandexWeb: true,
    yandexClientId: 'cid',
    yandexRedirectUri: `${window.location.origin}/login/`,
  };

  it('leaves for the provider and completes on return with the stored verifier and query', async () => {
    const server = serve(
      { 'POST /auth/yandex': () => jsonResponse(200, signInResult('u5', 'demo', 'y')) },
      yandex,
    );
    const first = await openPage('?next=%2Fcabinet%2Fobjects%2F');
    await first.user.click(screen.getByRole('button', { name: 'Яндекс ID' }));
    await first.user.click(screen.getByRole('button', { name: 'Войти через Яндекс ID' }));
    await waitFor(() => expect(first.load).toHaveBeenCalled());
    const address = new URL(first.load.mock.calls[0][0]);
    expect(address.origin + address.pathname).toBe('https://oauth.yandex.ru/authorize');
    const state = address.searchParams.get('state')!;
    const pending = JSON.parse(sessionStorage.getItem('velmo-yandex-web')!);

    document.body.innerHTML = '';
    const back = await openPage(`?state=${encodeURIComponent(state)}&code=auth-code`);
    await waitFor(() => expect(back.replace).toHaveBeenCalledWith('/cabinet/objects/'));
    expect(server.to('/auth/yandex')[0].body).toEqual({ code: 'auth-code', codeVerifier: pending.verifier });
    expect(window.location.search).toBe('?next=%2Fcabinet%2Fobjects%2F');
    expect(sessionStorage.getItem('velmo-yandex-web')).toBeNull();
  });

  it('refuses a return whose state is not ours', async () => {
    sessionStorage.setItem(
      'velmo-yandex-web',
      JSON.stringify({
        state: 'w.mine',
        verifier: 'v',
        search: '',
        company: null,
        purpose: 'login',
        pathname: '/login/',
      }),
    );
    const server = serve({}, yandex);
    await openPage('?state=w.forged&code=stolen');
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Не удалось подтвердить вход через Яндекс ID. Начните вход заново.',
    );
    expect(server.to('/auth/yandex')).toHaveLength(0);
    expect(window.location.search).toBe('');
  });
});

describe('browser and desktop program', () => {
  afterEach(() => FakeShell.remove());

  it.each([
    {
      where: 'a browser',
      brand: 'Velmo, на главную',
      home: ['На сайт', '/'],
      passkey: true,
      legal: { base: '', target: null, rel: null },
    },
    {
      where: 'the desktop program',
      brand: 'Velmo, в кабинет',
      home: ['В кабинет', '/cabinet/'],
      passkey: false,
      legal: { base: 'https://velmo.ru', target: '_blank', rel: 'noopener noreferrer' },
    },
  ])('in $where: header, passkey and legal links', async ({ where, brand, home, passkey, legal }) => {
    if (where === 'the desktop program') new FakeShell().install();
    vi.stubGlobal('scrollTo', () => {});
    serve({});
    const { load, user } = await openPage();
    const homeLink = await screen.findByRole('link', { name: home[0] });
    expect(homeLink).toHaveAttribute('href', home[1]);
    expect(screen.getByRole('link', { name: brand })).toHaveAttribute('href', home[1]);
    expect(screen.queryByRole('button', { name: 'Ключ доступа' }) !== null).toBe(passkey);
    for (const [name, path] of [
      ['Правила использования', '/legal/terms/'],
      ['Конфиденциальность', '/legal/privacy/'],
    ]) {
      const link = screen.getByRole('link', { name });
      expect(link).toHaveAttribute('href', legal.base + path);
      expect(link.getAttribute('target')).toBe(legal.target);
      expect(link.getAttribute('rel')).toBe(legal.rel);
    }
    if (!passkey) {
      // The cabinet replaces the sign-in page without a page load.
      const { inAppLocation } = await import('../../navigation/inAppNavigation');
      await user.click(homeLink);
      expect(window.location.pathname).toBe('/cabinet/');
      expect(inAppLocation.getState().pathname).toBe('/cabinet/');
      expect(load).not.toHaveBeenCalled();
    }
  });

  it('accepts a Yandex ID return through the public site only inside the desktop program', async () => {
    const methods = { yandexWeb: true, yandexClientId: 'cid', yandexRedirectUri: 'https://velmo.ru/login' };
    serve({}, methods);
    const browser = await openPage();
    await browser.user.click(await screen.findByRole('button', { name: 'Яндекс ID' }));
    await browser.user.click(screen.getByRole('button', { name: 'Войти через Яндекс ID' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Вход через Яндекс ID доступен на velmo.ru.');
    expect(browser.load).not.toHaveBeenCalled();

    document.body.innerHTML = '';
    new FakeShell().install();
    const desktop = await openPage();
    await desktop.user.click(await screen.findByRole('button', { name: 'Яндекс ID' }));
    await desktop.user.click(screen.getByRole('button', { name: 'Войти через Яндекс ID' }));
    await waitFor(() => expect(desktop.load).toHaveBeenCalled());
    const address = new URL(desktop.load.mock.calls[0][0]);
    expect(address.searchParams.get('redirect_uri')).toBe('https://velmo.ru/login');
  });
});

describe('phone QR panel', () => {
  it('shows the code, offers a new one after the phone refused, and signs in when approved', async () => {
    let starts = 0;
    const server = serve({
      'POST /auth/device-link/start': () =>
        jsonResponse(200, {
          token: `dl-${++starts}`,
          expiresAt: new Date(Date.now() + 60_000).toISOString(),
          pollIntervalMs: 10,
        }),
      'GET /auth/device-link/poll': (request) =>
        request.path.includes('dl-1')
          ? jsonResponse(200, { status: 'rejected' })
          : jsonResponse(200, { status: 'approved', ...signInResult('u6', 'demo', 'd') }),
    });
    const { user, replace } = await openPage('', { wide: true });

    expect(await screen.findByRole('img', { name: 'QR-код для входа с телефона' })).toBeInTheDocument();
    expect(screen.getByText('Отсканируйте QR-код в приложении Velmo на телефоне.')).toBeInTheDocument();
    expect(await screen.findByText('Вход отменен', {}, { timeout: 4000 })).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Обновить QR-код' }));
    await waitFor(() => expect(replace).toHaveBeenCalledWith('/cabinet/'), { timeout: 4000 });
    expect(server.to('/auth/device-link/start')).toHaveLength(2);
    expect(storedAccounts()?.activeId).toBe('u6:demo');
  });

  it('tells the form step and leads back to the first step', async () => {
    serve({
      'POST /auth/device-link/start': () => jsonResponse(200, { token: 'dl', pollIntervalMs: 60_000 }),
    });
    const { user } = await openPage('', { wide: true });
    await screen.findByRole('img', { name: 'QR-код для входа с телефона' });
    await user.click(screen.getByRole('button', { name: 'Войти по паролю' }));
    expect(
      screen.getByText('Пароль вводится слева. Для входа с телефона можно вернуться к QR-коду.'),
    ).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Войти по QR-коду' }));
    expect(heading()).toHaveTextContent('Вход в кабинет Velmo');
    await act(async () => {});
  });
});

describe('connecting a company after a sign-in without one', () => {
  const requisites = {
    inn: '771400001234',
    legal_name: 'Индивидуальный предприниматель Сорокин Павел Андреевич',
    short_name: 'ИП Сорокин П. А.',
    kpp: null,
    ogrn: '318774600001234',
    legal_address: null,
    director_full_name: 'Сорокин Павел Андреевич',
    director_post: null,
    status: 'ACTIVE',
  };

  it('looks a typed INN up once after a pause and sends requisites only for the INN they belong to', async () => {
    const server = serve(
      {
        'POST /auth/login': () => jsonResponse(403, { error: 'auth/no_company' }),
        'GET /auth/company/requisites': (request) =>
          request.path.endsWith(requisites.inn)
            ? jsonResponse(200, requisites)
            : jsonResponse(404, { error: 'selfserve/requisites_not_found' }),
        'POST /auth/create-company': () => jsonResponse(200, signInResult('u7', 'c-new', 'n')),
      },
      { companyCreation: true, emailRegistration: true },
    );
    const { user, replace } = await openPage();
    await user.click(screen.getByRole('button', { name: 'Войти по паролю' }));
    await user.type(screen.getByLabelText('Почта или логин'), 'owner@lift.ru');
    await user.type(screen.getByLabelText('Пароль'), 'secret-pass');
    await user.click(screen.getByRole('button', { name: 'Войти' }));
    await waitFor(() => expect(heading()).toHaveTextContent('Подключение компании'));

    await user.type(screen.getByLabelText('ИНН организации или ИП'), `${requisites.inn}99`);
    expect(screen.getByLabelText('ИНН организации или ИП')).toHaveValue(requisites.inn);
    await screen.findByText('Данные заполнены. Юридический адрес можно указать вручную.');
    expect(screen.getByLabelText('Название компании')).toHaveValue('ИП Сорокин П. А.');
    await new Promise((done) => setTimeout(done, 800));
    const lookups = server.requests.filter((r) => r.path.startsWith('/auth/company/requisites'));
    expect(lookups.map((r) => r.path)).toEqual([`/auth/company/requisites?inn=${requisites.inn}`]);

    // Another INN afterwards: the requisites found for the first one are not sent with it.
    await user.clear(screen.getByLabelText('ИНН организации или ИП'));
    await user.type(screen.getByLabelText('ИНН организации или ИП'), '7714000017');
    await screen.findByText('Не удалось найти реквизиты. Данные можно заполнить вручную.');
    // The refusal moves focus to the INN field; typing the name before that lands would lose it.
    await waitFor(() => expect(screen.getByLabelText('ИНН организации или ИП')).toHaveFocus());
    await user.type(screen.getByLabelText('Имя и фамилия'), 'Павел Сорокин');
    await user.click(screen.getByRole('button', { name: 'Создать компанию' }));
    await waitFor(() => expect(replace).toHaveBeenCalledWith('/cabinet/'));
    const body = server.to('/auth/create-company')[0].body as Record<string, unknown>;
    expect(body).toMatchObject({
      login: 'owner@lift.ru',
      password: 'secret-pass',
      full_name: 'Павел Сорокин',
      company_name: 'ИП Сорокин П. А.',
      inn: '7714000017',
    });
    expect(body).not.toHaveProperty('requisites');
  });
});
