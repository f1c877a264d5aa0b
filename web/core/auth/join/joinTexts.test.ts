import { describe, expect, it } from 'vitest';
import { AuthError } from '../signin/authRequest';
import { joinErrorText, tokenOfFragment } from './joinTexts';

describe('join page texts', () => {
  it.each([
    ['#token=abc-DEF_1', 'abc-DEF_1'],
    ['#token=a%2Bb&x=1', 'a+b'],
    ['#other=1', ''],
    ['', ''],
  ])('fragment %j gives token %j', (hash, token) => {
    expect(tokenOfFragment(hash)).toBe(token);
  });

  it('names its own codes, shows other sign-in messages, and falls back for the rest', () => {
    expect(joinErrorText(new AuthError('x', 'unknown_code', 404))).toBe(
      'Ссылка больше не действует. Новую ссылку выдает руководитель компании.',
    );
    expect(joinErrorText(new AuthError('x', 'team_link/access_disabled', 403))).toBe(
      'Доступ отключен. Восстановить его может администратор компании.',
    );
    expect(joinErrorText(new AuthError('Аккаунт отключен.', 'auth/account_disabled', 403))).toBe(
      'Аккаунт отключен.',
    );
    expect(joinErrorText(new TypeError('failed'))).toBe('Не удалось продолжить. Проверьте сеть и повторите.');
  });
});
