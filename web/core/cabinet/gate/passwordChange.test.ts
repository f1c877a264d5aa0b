import { describe, expect, it } from 'vitest';
import { passwordChangeFailure, passwordChangeProblem } from './passwordChange';

describe('own password checks', () => {
  it.each([
    [
      { issued: 'issued1', next: 'short', repeat: 'short' },
      'next',
      'Новый пароль должен содержать не менее 6 символов.',
    ],
    [{ issued: 'issued1', next: 'longer1', repeat: 'longer2' }, 'repeat', 'Пароли не совпадают.'],
    [
      { issued: 'same-one', next: 'same-one', repeat: 'same-one' },
      'next',
      'Новый пароль должен отличаться от выданного.',
    ],
  ])('%o is refused at %s', (input, field, message) => {
    expect(passwordChangeProblem(input)).toEqual({ field, message });
  });

  it('lets a fresh, repeated password through', () => {
    expect(passwordChangeProblem({ issued: 'issued1', next: 'my-own-1', repeat: 'my-own-1' })).toBeNull();
  });

  it.each([
    ['invalid_current_password', 'Текущий пароль введен неверно.', 'Выданный пароль введен неверно.'],
    ['auth/weak_password', 'Пароль слишком простой.', 'Пароль слишком простой.'],
    [undefined, '', 'Не удалось сохранить пароль.'],
  ])('a refusal with %s reads %s', (code, message, text) => {
    expect(passwordChangeFailure(code, message)).toBe(text);
  });
});
