import { describe, expect, it } from 'vitest';
import { ApiError } from '../api';
import { exportErrorText, journalFileName } from './exportTexts';

describe('journal export texts', () => {
  it.each([
    [
      new ApiError(404, 'Нет записей', 'inspections/planned_only', { error: 'planned only' }),
      'Выполненных записей за период нет. Плановые попадут в журнал после выполнения',
    ],
    [
      new ApiError(404, 'Нет записей', 'inspections/no_records', { error: 'no records in the period' }),
      'За выбранный период записей нет',
    ],
    [
      new ApiError(404, 'Only Planned Only rows'),
      'Выполненных записей за период нет. Плановые попадут в журнал после выполнения',
    ],
    [new ApiError(500, 'Сервер недоступен'), 'Сервер недоступен'],
    [new Error(''), 'Не удалось выгрузить журнал'],
  ])('maps %s', (failure, text) => {
    expect(exportErrorText(failure)).toBe(text);
  });

  it.each([
    ['12/3', 'Журнал №12-3.pdf'],
    ['  7  ', 'Журнал №7.pdf'],
    ['a\\\\b:*?c"<d>|e', 'Журнал №a-b-c-d-e.pdf'],
    ['', 'Журнал ТО.pdf'],
    [null, 'Журнал ТО.pdf'],
  ])('names the file for number %j', (number, name) => {
    expect(journalFileName(number, 'Журнал ТО.pdf')).toBe(name);
  });
});
