import { describe, expect, it } from 'vitest';
import {
  innInput,
  isValidInn,
  lookupOutcome,
  passwordRules,
  requisitesOf,
  signupProblem,
} from './registrationRules';

describe('registration rules', () => {
  it.each([
    ['12345', 'Пароль должен содержать не менее 6 символов.'],
    ['123456', null],
    ['ж'.repeat(36), null],
    ['ж'.repeat(36) + 'a', 'Пароль слишком длинный. Используйте более короткий пароль.'],
    ['k'.repeat(73), 'Пароль слишком длинный. Используйте более короткий пароль.'],
  ])('password %j: %s', (password, problem) => {
    expect(signupProblem(password)).toBe(problem);
  });

  it('marks the two password rules by characters and by bytes', () => {
    expect(passwordRules('жжжжж').map((r) => r.met)).toEqual([false, true]);
    expect(passwordRules('😀'.repeat(18)).map((r) => r.met)).toEqual([true, true]);
    expect(passwordRules('😀'.repeat(19)).map((r) => r.met)).toEqual([true, false]);
  });

  it('keeps only digits of an INN, at most twelve, and takes ten or twelve', () => {
    expect(innInput('77-14 00a0017')).toBe('7714000017');
    expect(innInput('7'.repeat(15))).toBe('7'.repeat(12));
    expect([10, 11, 12].map((n) => isValidInn('1'.repeat(n)))).toEqual([true, false, true]);
  });

  it('says what a lookup found', () => {
    const base = requisitesOf({
      inn: '7714000017',
      short_name: 'ООО «А»',
      legal_address: 'Москва',
      status: 'ACTIVE',
    })!;
    expect(lookupOutcome(base)).toEqual({ tone: 'ok', text: 'Реквизиты заполнены. Проверьте данные.' });
    expect(lookupOutcome({ ...base, legal_address: null }).text).toBe(
      'Данные заполнены. Юридический адрес можно указать вручную.',
    );
    expect(lookupOutcome({ ...base, status: 'LIQUIDATED' })).toEqual({
      tone: 'error',
      text: 'Деятельность прекращена. Проверьте ИНН.',
    });
    expect(requisitesOf({ short_name: 'без ИНН' })).toBeNull();
  });
});
