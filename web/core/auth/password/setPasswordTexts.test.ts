import { describe, expect, it } from 'vitest';
import { NetError } from '../../api/errors';
import { failureText, passwordProblem, refusalText } from './setPasswordTexts';

describe('set password texts', () => {
  it.each([
    ['', 'secret-1', 'secret-1', 'Ссылка неполная — в ней нет токена. Откройте ее из письма целиком.'],
    ['t', '12345', '12345', 'Пароль должен быть не короче 6 символов.'],
    ['t', 'secret-1', 'secret-2', 'Пароли не совпадают.'],
    ['t', 'secret-1', 'secret-1', null],
  ])('token %j, %j and %j: %s', (token, password, repeated, problem) => {
    expect(passwordProblem(token, password, repeated)).toBe(problem);
  });

  it.each([
    [{ error: 'auth/weak_password', reason: 'too_long' }, 'Пароль слишком длинный — не больше 72 байт.'],
    [
      { error: 'auth/weak_password', reason: 'too_common' },
      'Такой пароль слишком часто встречается. Выберите другой.',
    ],
    [
      { error: 'auth/weak_password', reason: 'contains_login' },
      'Пароль не должен содержать логин или адрес почты.',
    ],
    [{ error: 'auth/weak_password', reason: 'new_rule' }, 'Пароль должен быть не короче 6 символов.'],
    [{ code: 'auth/invalid_token' }, /^Ссылка уже использована или устарела\./],
    [{ error: 'server/failure' }, 'Не удалось сохранить пароль. Повторите.'],
  ])('refusal %j', (body, text) => {
    expect(refusalText(body)).toMatch(text);
  });

  it('tells a lost connection from other failures', () => {
    expect(failureText(new NetError(0, 'offline'))).toMatch(/^Не удалось связаться с сервером/);
    expect(failureText(new Error('boom'))).toBe('Не удалось сохранить пароль.');
  });
});
