import { describe, expect, it } from 'vitest';
import { formatCompanyName } from './companyName';

const nb = '\u2011';

describe('company name', () => {
  it.each([
    // [stored name, legal form, shown name, rail initials]
    ['ООО «ЛИФТ-СЕРВИС ЮГ»', 'ООО', `«Лифт${nb}Сервис ЮГ»`, 'ЛС'],
    ['ооо "Подъем"', 'ООО', '«Подъем»', 'П'],
    ['АО"ЛИФТМАШ"', 'АО', '«Лифтмаш»', 'Л'],
    ['ИП Иванов И. И.', 'ИП', '«Иванов И. И.»', 'ИИ'],
    ['ИП', 'ИП', '', 'И'],
    // A form only counts before a space, a quote or the end.
    ['АОРТА Сервис', null, 'АОРТА Сервис', 'АС'],
    ['Лифт-Мастер', null, `Лифт${nb}Мастер`, 'ЛМ'],
    ['ГОРОДСКИЕ ЛИФТЫ', null, 'Городские Лифты', 'ГЛ'],
    ['ФГУП «ПОЧТА»', 'ФГУП', '«Почта»', 'П'],
  ])('%s', (raw, form, name, initials) => {
    expect(formatCompanyName(raw)).toEqual({ form, name, initials });
  });
});
