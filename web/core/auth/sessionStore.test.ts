import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  account,
  fakeJwt,
  fakeServer,
  jsonResponse,
  loadClient,
  resetBrowser,
  signInResult,
  storeAccounts,
  storedAccounts,
} from '../../test/clientHarness';

beforeEach(resetBrowser);
afterEach(resetBrowser);

const loginPage = '/login/?next=%2Fcabinet%2F';

describe('loading at start', () => {
  it('moves the older multi-account key to the new name', async () => {
    const older = JSON.stringify({ sessions: [account('u1', 'c1')], activeId: 'u1:c1' });
    localStorage.setItem('kovrant-auth-v2', older);
    const { sessionStore } = await loadClient();
    expect(localStorage.getItem('velmo-auth-v2')).toBe(older);
    expect(localStorage.getItem('kovrant-auth-v2')).toBeNull();
    expect(sessionStore.snapshot()).toMatchObject({ accessToken: 'access-a', company: 'c1' });
  });

  it('converts the oldest single-account format once', async () => {
    localStorage.setItem(
      'kovrant-auth',
      JSON.stringify({
        accessToken: 'old-access',
        refreshToken: 'old-refresh',
        user: { id: 7, name: 'Ирина' },
      }),
    );
    const { sessionStore } = await loadClient();
    expect(localStorage.getItem('kovrant-auth')).toBeNull();
    expect(storedAccounts()).toEqual({
      sessions: [
        {
          id: '7:',
          accessToken: 'old-access',
          refreshToken: 'old-refresh',
          user: { id: 7, name: 'Ирина' },
          company: null,
          scope: null,
        },
      ],
      activeId: '7:',
    });
    expect(sessionStore.isAuthenticated()).toBe(true);
  });

  it.each([
    ['an oldest record without a token is dropped', 'kovrant-auth', JSON.stringify({ user: { id: 1 } })],
    ['unreadable stored accounts count as none', 'velmo-auth-v2', '{not json'],
    ['stored accounts without a list count as none', 'velmo-auth-v2', JSON.stringify({ sessions: 'x' })],
  ])('%s', async (_case, key, value) => {
    localStorage.setItem(key, value);
    const { sessionStore } = await loadClient();
    expect(sessionStore.snapshot()).toMatchObject({ accessToken: null, user: null, accounts: [] });
    expect(localStorage.getItem('kovrant-auth')).toBeNull();
  });

  it('reads the support record of the tab under its older name', async () => {
    storeAccounts([account('u1', 'c1')]);
    sessionStorage.setItem(
      'kovrant-support-session',
      JSON.stringify({
        accessToken: 'sup',
        refreshToken: 'r',
        user: { id: 'op' },
        company: 'c9',
        scope: null,
      }),
    );
    const { sessionStore } = await loadClient();
    expect(sessionStore.snapshot()).toMatchObject({
      accessToken: 'sup',
      refreshToken: null,
      company: 'c9',
      impersonated: true,
      accounts: [{ id: 'u1:c1', active: false }],
    });
  });
});

describe('snapshot', () => {
  it('uses the active record, else the first; lists every account', async () => {
    storeAccounts(
      [
        account('u1', 'c1', 'one'),
        { ...account('u2', null, 'two'), user: { id: 'u2', avatarUrl: '/a.png' } },
      ],
      'u2:',
    );
    const { sessionStore } = await loadClient();
    expect(sessionStore.snapshot()).toMatchObject({
      accessToken: 'access-two',
      company: null,
      impersonated: false,
      accounts: [
        { id: 'u1:c1', name: 'User u1', company: 'c1', avatarUrl: null, active: false },
        { id: 'u2:', name: '—', company: null, avatarUrl: '/a.png', active: true },
      ],
    });
    expect(sessionStore.hasRole(['admin', 'dispatcher'])).toBe(false);

    storeAccounts([account('u1', 'c1', 'one')], 'gone:id');
    const reloaded = await loadClient();
    expect(reloaded.sessionStore.snapshot().accessToken).toBe('access-one');
    expect(reloaded.sessionStore.hasRole(['admin', 'dispatcher'])).toBe(true);
    expect(reloaded.sessionStore.roles()).toEqual(['dispatcher']);
  });
});

describe('login', () => {
  it('adds a second company as a new active account and refreshes a known one in place', async () => {
    storeAccounts([account('u1', 'c1', 'one'), account('u2', 'c1', 'two')], 'u1:c1');
    const server = fakeServer((req) => {
      const { company } = req.body as { company?: string };
      return jsonResponse(200, signInResult('u1', company ?? 'c1', company ? 'three' : 'four'));
    });
    const { sessionStore } = await loadClient();
    const notices = vi.fn();
    sessionStore.subscribe(notices);

    await expect(sessionStore.login('ivan', 'secret', 'c2')).resolves.toBe('ok');
    expect(server.requests[0]).toMatchObject({
      path: '/auth/login',
      method: 'POST',
      body: { login: 'ivan', password: 'secret', company: 'c2' },
    });
    expect(server.requests[0].headers.Authorization).toBeUndefined();
    expect(storedAccounts()?.sessions.map((r) => r.id)).toEqual(['u1:c1', 'u2:c1', 'u1:c2']);
    expect(storedAccounts()?.activeId).toBe('u1:c2');

    await expect(sessionStore.login('ivan', 'secret')).resolves.toBe('ok');
    expect(storedAccounts()?.sessions.map((r) => [r.id, r.accessToken])).toEqual([
      ['u1:c1', 'access-four'],
      ['u2:c1', 'access-two'],
      ['u1:c2', 'access-three'],
    ]);
    expect(sessionStore.snapshot()).toMatchObject({ accessToken: 'access-four', company: 'c1' });
    expect(notices).toHaveBeenCalledTimes(2);
  });

  it.each([
    [{ requires_totp: true, totp_token: 'cont-1' }, 'requires_totp', 'cont-1'],
    [{ requires_company_selection: true, companies: [], totp_token: 'cont-2' }, 'select_company', 'cont-2'],
  ])('keeps the continuation of %j', async (answer, status, continuation) => {
    fakeServer(() => jsonResponse(200, answer));
    const { sessionStore } = await loadClient();
    await expect(sessionStore.login('a', 'b')).resolves.toBe(status);
    expect(sessionStore.continuation()).toBe(continuation);
    expect(sessionStore.accountCount()).toBe(0);
  });

  it('throws with the code of the answer', async () => {
    fakeServer(() =>
      jsonResponse(401, { error: 'auth/invalid_credentials', message: 'Неверный логин или пароль' }),
    );
    const { sessionStore } = await loadClient();
    await expect(sessionStore.login('a', 'b')).rejects.toMatchObject({
      name: 'ApiError',
      status: 401,
      code: 'auth/invalid_credentials',
      message: 'Неверный логин или пароль',
    });
  });
});

describe('methods', () => {
  it('counts a flag only when it is true, and reports none when the call fails', async () => {
    let fail = false;
    fakeServer(() =>
      fail
        ? jsonResponse(500)
        : jsonResponse(200, {
            companyCreation: true,
            emailRegistration: 'yes',
            yandexClientId: 'cid',
            max: 1,
          }),
    );
    const { sessionStore } = await loadClient();
    expect(await sessionStore.methods()).toEqual({
      companyCreation: true,
      emailRegistration: false,
      yandex: false,
      yandexWeb: false,
      yandexClientId: 'cid',
      yandexRedirectUri: '',
      max: false,
    });
    fail = true;
    expect(Object.values(await sessionStore.methods()).every((v) => v === false || v === '')).toBe(true);
  });
});

describe('renewal', () => {
  it('replaces the renewed record with the answer, also when it names another company', async () => {
    storeAccounts([account('u1', 'c1', 'one'), account('u1', 'c2', 'two')], 'u1:c1');
    fakeServer(() => jsonResponse(200, signInResult('u1', 'c3', 'three')));
    const { sessionStore } = await loadClient();
    await expect(sessionStore.refresh()).resolves.toBe(true);
    expect(storedAccounts()).toMatchObject({
      activeId: 'u1:c3',
      sessions: [
        { id: 'u1:c2' },
        { id: 'u1:c3', accessToken: 'access-three', refreshToken: 'refresh-three' },
      ],
    });
  });

  it('takes the company id from a company record in the answer', async () => {
    storeAccounts([account('u1', 'c1')]);
    fakeServer(() =>
      jsonResponse(200, { ...signInResult('u1', null, 'n'), company: { id: 'c1', name: 'ООО Лифт' } }),
    );
    const { sessionStore } = await loadClient();
    await sessionStore.refresh();
    expect(storedAccounts()?.sessions).toMatchObject([
      { id: 'u1:c1', company: 'c1', accessToken: 'access-n' },
    ]);
  });

  it('resolves false without a call when there is no refresh token, and keeps records on failure', async () => {
    const server = fakeServer(() => jsonResponse(400, { code: 'auth/invalid_refresh' }));
    const empty = await loadClient();
    await expect(empty.sessionStore.refresh()).resolves.toBe(false);
    expect(server.requests).toHaveLength(0);

    storeAccounts([account('u1', 'c1')]);
    const { sessionStore } = await loadClient();
    await expect(sessionStore.refresh()).resolves.toBe(false);
    expect(storedAccounts()?.sessions).toEqual([account('u1', 'c1')]);
  });

  it('takes the tokens another tab renewed instead of sending a spent refresh token', async () => {
    storeAccounts([account('u1', 'c1', 'old')]);
    const server = fakeServer(() => jsonResponse(401, { code: 'auth/refresh_token_reused' }));
    const { sessionStore } = await loadClient();
    // Another tab of the browser renews the same account after this one started.
    storeAccounts([account('u1', 'c1', 'other-tab')]);
    await expect(sessionStore.refresh()).resolves.toBe(true);
    expect(server.requests).toHaveLength(0);
    expect(sessionStore.snapshot()).toMatchObject({
      accessToken: 'access-other-tab',
      refreshToken: 'refresh-other-tab',
    });
  });

  it('does not bring back an account signed out while its renewal ran', async () => {
    storeAccounts([account('u1', 'c1')]);
    let answer = () => {};
    const gate = new Promise<void>((resolve) => (answer = resolve));
    fakeServer(async () => {
      await gate;
      return jsonResponse(200, signInResult('u1', 'c1', 'new'));
    });
    const { sessionStore } = await loadClient();
    const renewing = sessionStore.refresh();
    await sessionStore.logout(false);
    answer();
    await expect(renewing).resolves.toBe(false);
    expect(sessionStore.accountCount()).toBe(0);
    expect(storedAccounts()?.sessions).toEqual([]);
  });
});

describe('switching and signing out', () => {
  it('switches only to a known account and loads the cabinet on activate', async () => {
    storeAccounts([account('u1', 'c1'), account('u1', 'c2')]);
    const { sessionStore, loads } = await loadClient();
    expect(sessionStore.setActive('nobody:')).toBe(false);
    expect(sessionStore.activate('u1:c2')).toBe(true);
    expect(storedAccounts()?.activeId).toBe('u1:c2');
    expect(loads).toHaveBeenCalledWith('/cabinet/');
  });

  it.each([
    ['the only account', [account('u1', 'c1')], 'u1:c1', 'u1:c1', [], null, loginPage],
    [
      'the active one of two',
      [account('u1', 'c1'), account('u2', 'c2')],
      'u2:c2',
      'u2:c2',
      ['u1:c1'],
      'u1:c1',
      '/cabinet/',
    ],
    [
      'an inactive one',
      [account('u1', 'c1'), account('u2', 'c2')],
      'u2:c2',
      'u1:c1',
      ['u2:c2'],
      'u2:c2',
      null,
    ],
  ])('removing %s', async (_case, sessions, activeId, removed, left, nextActive, load) => {
    storeAccounts(sessions, activeId);
    const { sessionStore, loads, registerSignOutHook } = await loadClient();
    const hook = vi.fn();
    registerSignOutHook(hook);
    await sessionStore.removeAccount(removed);
    expect(hook).toHaveBeenCalledWith([expect.objectContaining({ id: removed })], left.length === 0);
    expect(storedAccounts()).toMatchObject({ activeId: nextActive });
    expect(storedAccounts()?.sessions.map((r) => r.id)).toEqual(left);
    expect(loads.mock.calls).toEqual(load ? [[load]] : []);
  });

  it('signs every account out and goes to sign-in once the hooks are done', async () => {
    storeAccounts([account('u1', 'c1'), account('u1', 'c2')]);
    const { sessionStore, loads, registerSignOutHook } = await loadClient();
    const order: string[] = [];
    registerSignOutHook(async (records, noneLeft) => {
      await new Promise((resolve) => setTimeout(resolve, 5));
      order.push(`hook ${records.length} ${noneLeft}`);
    });
    loads.mockImplementation((address) => void order.push(`load ${address}`));
    registerSignOutHook(() => {
      throw new Error('a failing hook is ignored');
    });
    await sessionStore.logout();
    expect(order).toEqual(['hook 2 true', `load ${loginPage}`]);
    expect(sessionStore.snapshot()).toMatchObject({ accessToken: null, user: null, accounts: [] });
    expect(storedAccounts()).toEqual({ sessions: [], activeId: null });

    loads.mockClear();
    await sessionStore.logout(false);
    expect(loads).not.toHaveBeenCalled();
  });

  it('waits at most 2000 ms for hooks that hang', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    storeAccounts([account('u1', 'c1')]);
    const { sessionStore, loads, registerSignOutHook } = await loadClient();
    registerSignOutHook(() => new Promise(() => {}));
    const done = vi.fn();
    void sessionStore.logout().then(done);
    await vi.advanceTimersByTimeAsync(1999);
    expect(done).not.toHaveBeenCalled();
    expect(loads).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(done).toHaveBeenCalled();
    expect(loads).toHaveBeenCalledWith(loginPage);
  });

  it('marks the effective account suspended once', async () => {
    storeAccounts([account('u1', 'c1'), account('u1', 'c2')], 'u1:c2');
    const { sessionStore } = await loadClient();
    const notices = vi.fn();
    sessionStore.subscribe(notices);
    sessionStore.markSuspended();
    sessionStore.markSuspended();
    expect(notices).toHaveBeenCalledTimes(1);
    expect(storedAccounts()?.sessions.map((r) => r.scope)).toEqual(['company', 'support']);
  });
});

describe('account caches', () => {
  function fakeCaches(names: string[]) {
    const stored = new Set(names);
    vi.stubGlobal('caches', {
      keys: async () => [...stored],
      delete: async (name: string) => stored.delete(name),
    });
    return stored;
  }

  it('names caches by the active account and deletes those of accounts signed out', async () => {
    storeAccounts([account('u1', 'c1'), account('u2', 'c2')]);
    const caches = fakeCaches([
      'acct:u1:c1:media',
      'acct:u2:c2:media',
      'acct:u3:c3:media',
      'acct:broken',
      'velmo-static',
    ]);
    const { sessionStore, accountCacheName } = await loadClient();
    expect(accountCacheName('media')).toBe('acct:u1:c1:media');
    await vi.waitFor(() =>
      expect([...caches]).toEqual(['acct:u1:c1:media', 'acct:u2:c2:media', 'velmo-static']),
    );

    await sessionStore.removeAccount('u2:c2');
    await vi.waitFor(() => expect([...caches]).toEqual(['acct:u1:c1:media', 'velmo-static']));
  });
});

describe('support mode', () => {
  const operatorToken = fakeJwt({ sub: 'op1', tenant: 'c9' });

  function openCabinet(search: string) {
    window.history.replaceState(null, '', `/cabinet/${search}`);
  }

  it.each([
    ['a fresh hand-over', '?support_session=1', 59_000, operatorToken],
    ['a hand-over older than 60 s', '?support_session=1', 60_001, null],
    ['a token in the address', `?support_session=${operatorToken}`, 0, operatorToken],
    ['no hand-over', '?x=1', 0, null],
  ])('takes %s', async (_case, search, age, token) => {
    const now = 1_000_000;
    localStorage.setItem('velmo-support-handoff', JSON.stringify({ token: operatorToken, at: now - age }));
    openCabinet(`${search}&tab=2`.replace(/^&/, '?'));
    const { takeSupportHandoff } = await loadClient();
    expect(takeSupportHandoff(now)).toBe(token);
    if (search.includes('support_session')) expect(window.location.search).toBe('?tab=2');
    if (search.includes('support_session=1'))
      expect(localStorage.getItem('velmo-support-handoff')).toBeNull();
  });

  it('opens, refuses renewal, and ends in the tab without touching the accounts', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    storeAccounts([account('u1', 'c1')]);
    localStorage.setItem('kovrant-support-handoff', JSON.stringify({ token: operatorToken, at: Date.now() }));
    openCabinet('?support_session=1');
    const server = fakeServer((req) =>
      req.headers.Authorization === `Bearer ${operatorToken}`
        ? jsonResponse(200, { id: 'client-admin', name: 'Администратор клиента' })
        : jsonResponse(401),
    );
    const { sessionStore, openSupportHandoff, accountCacheName, loads, closes } = await loadClient();

    await expect(openSupportHandoff()).resolves.toBe('entered');
    expect(server.requests[0]).toMatchObject({ path: '/users/me', method: 'GET' });
    expect(sessionStore.snapshot()).toMatchObject({
      accessToken: operatorToken,
      refreshToken: null,
      company: 'c9',
      scope: null,
      impersonated: true,
      user: { id: 'client-admin' },
      accounts: [{ id: 'u1:c1', active: false }],
    });
    expect(JSON.parse(sessionStorage.getItem('velmo-support-session')!)).toMatchObject({
      accessToken: operatorToken,
      company: 'c9',
    });
    expect(storedAccounts()?.sessions).toEqual([account('u1', 'c1')]);
    expect(accountCacheName('media')).toBeNull();
    expect(sessionStore.setActive('u1:c1')).toBe(false);
    await expect(sessionStore.refresh()).resolves.toBe(false);

    sessionStore.setUser({ id: 'client-admin', name: 'Новое имя' });
    expect(storedAccounts()?.sessions[0].user.name).toBe('User u1');

    await sessionStore.logout();
    expect(sessionStore.snapshot()).toMatchObject({ impersonated: false, accessToken: 'access-a' });
    expect(sessionStorage.getItem('velmo-support-session')).toBeNull();
    expect(closes).toHaveBeenCalled();
    expect(loads).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(150);
    expect(loads).toHaveBeenCalledWith('/staff/');
  });

  it('reports a token the Service API refuses', async () => {
    openCabinet(`?support_session=${operatorToken}`);
    fakeServer(() => jsonResponse(401, { code: 'auth/token_expired' }));
    const { sessionStore, openSupportHandoff } = await loadClient();
    await expect(openSupportHandoff()).resolves.toBe('failed');
    expect(sessionStore.snapshot().impersonated).toBe(false);
  });
});
