import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  account,
  resetBrowser,
  signInResult,
  storeAccounts,
  storedAccounts,
} from '../../../test/clientHarness';
import { saveSignIn, staffAuthKey, staffLastIdKey } from './saveSignIn';

afterEach(resetBrowser);

const failure = 'Не удалось сохранить вход. Разрешите хранение данных сайта и повторите.';

describe('saveSignIn', () => {
  it('puts a company sign-in last, replacing the same account, and ends a support session of the tab', () => {
    storeAccounts([account('u1', 'c1', 'one'), account('u2', 'c2', 'two')], 'u2:c2');
    sessionStorage.setItem('velmo-support-session', '{"accessToken":"s"}');
    sessionStorage.setItem('kovrant-support-session', '{"accessToken":"s"}');

    expect(saveSignIn(signInResult('u1', 'c1', 'new'), 'a@b.ru')).toBe(false);

    const stored = storedAccounts()!;
    expect(stored.activeId).toBe('u1:c1');
    expect(stored.sessions.map((r) => [r.id, r.accessToken])).toEqual([
      ['u2:c2', 'access-two'],
      ['u1:c1', 'access-new'],
    ]);
    expect(sessionStorage.getItem('velmo-support-session')).toBeNull();
    expect(sessionStorage.getItem('kovrant-support-session')).toBeNull();
  });

  it('keeps staff sign-ins apart, with expiry and the earlier refresh token of the same identifier', () => {
    vi.spyOn(Date, 'now').mockReturnValue(1_000_000);
    const staff = { staff: true, token: 't1', role: 'support', refresh_token: 'r1', expires_in: 60 };
    expect(saveSignIn(staff, ' ops@velmo.ru ')).toBe(true);
    expect(
      saveSignIn({ ...staff, token: 't2', refresh_token: undefined, expires_in: undefined }, 'ops@velmo.ru'),
    ).toBe(true);

    const stored = JSON.parse(localStorage.getItem(staffAuthKey)!);
    expect(stored).toEqual({
      activeId: 'ops@velmo.ru',
      sessions: [
        {
          id: 'ops@velmo.ru',
          identifier: 'ops@velmo.ru',
          token: 't2',
          refreshToken: 'r1',
          role: 'support',
          expiresAt: 1_000_000 + 28_800_000,
        },
      ],
    });
    expect(localStorage.getItem(staffLastIdKey)).toBe('ops@velmo.ru');
    expect(localStorage.getItem('velmo-auth-v2')).toBeNull();
  });

  it.each([
    ['a staff result with an unknown role', { staff: true, token: 't', role: 'admin' }, 'ops'],
    ['a staff result without any identifier', { staff: true, token: 't', role: 'support' }, ''],
    ['a result without tokens', { requires_2fa_password: true, totp_token: 'x' }, 'a@b.ru'],
    ['a result without a refresh token', { ...signInResult('u1', 'c1', 'x'), refresh_token: '' }, 'a@b.ru'],
    ['a result without a user id', { ...signInResult('u1', 'c1', 'x'), user: { name: 'Без id' } }, 'a@b.ru'],
  ])('fails for %s', (_case, result, identifier) => {
    expect(() => saveSignIn(result, identifier)).toThrow(failure);
    expect(localStorage.getItem('velmo-auth-v2')).toBeNull();
  });

  it('fails when the browser refuses to store', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('quota', 'QuotaExceededError');
    });
    expect(() => saveSignIn(signInResult('u1', 'c1', 'x'), 'a@b.ru')).toThrow(failure);
  });
});
