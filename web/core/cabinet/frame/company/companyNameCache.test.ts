import { describe, expect, it } from 'vitest';
import { companyNameOf } from './companyNameCache';

const records = [
  { company: 'demo', user: { id: 1, companyName: 'ООО «Лифт-Сервис Юг»' } },
  { company: 'podem', user: { id: 1 } },
];

describe('company names', () => {
  it.each([
    // [cached names, company, expected]
    [{ demo: 'ООО «Новое имя»' }, 'demo', 'ООО «Новое имя»'],
    // Never active in this browser: the stored user's company name.
    [{}, 'demo', 'ООО «Лифт-Сервис Юг»'],
    [{}, 'podem', null],
    [{ demo: 'ООО «Новое имя»' }, null, null],
  ])('%j, %s', (names, company, expected) => {
    expect(companyNameOf(names, company, records)).toBe(expected);
  });
});
