import { describe, expect, it } from 'vitest';
import {
  appendParagraph,
  holdParagraph,
  holdReasonLabels,
  lastHoldReasons,
  lastRepairLines,
  oneLine,
  repairParagraph,
  unionKeys,
} from './reportParagraphs';

describe('appending to the report', () => {
  it.each([
    ['empty report', null, 'Заменен ролик', 'Заменен ролик'],
    ['joined by a blank line', 'Осмотр', 'Заменен ролик', 'Осмотр\n\nЗаменен ролик'],
    ['blank new text changes nothing', 'Осмотр', '  \n ', 'Осмотр'],
    ['new text trimmed', 'Осмотр', '\n Заменен ролик \n', 'Осмотр\n\nЗаменен ролик'],
    // The stored report must stay a prefix of the new one, even when it is only white space.
    ['whitespace-only report kept as prefix', '  ', 'Текст', '  Текст'],
    ['trailing break of the old report kept', 'Осмотр\n', 'Текст', 'Осмотр\n\n\nТекст'],
  ])('%s', (_name, report, text, expected) => {
    const result = appendParagraph(report, text);
    expect(result).toBe(expected);
    expect(result.startsWith(report ?? '')).toBe(true);
  });
});

describe('hold and repair paragraphs', () => {
  it('builds the hold paragraph in vocabulary order with the typed reason in place of "Другое"', () => {
    const labels = holdReasonLabels(['other', 'parts'], 'Нет\r\nсвета  в\nшахте');
    expect(holdParagraph(labels)).toBe('Работы приостановлены — Ожидание запчастей, Нет света  в шахте');
  });

  it('drops a blank "Другое"', () => {
    expect(holdReasonLabels(['other'], ' \n ')).toEqual([]);
  });

  it('keeps the repair paragraph to two lines whatever the fault text holds', () => {
    expect(repairParagraph('Износ\nканатов\n\nсрочно', true)).toBe(
      'Нужен ремонт: Износ канатов срочно\nЛифт остановлен',
    );
    expect(repairParagraph('Скрип', false)).toBe('Нужен ремонт: Скрип\nЛифт работает');
  });

  it.each([
    ['plain', 'a\nb', 'a b'],
    ['windows breaks and surrounding spaces', ' a \r\n\r\n b ', 'a b'],
    ['no breaks', 'a  b', 'a  b'],
  ])('oneLine: %s', (_name, input, expected) => {
    expect(oneLine(input)).toBe(expected);
  });
});

describe('reading the report back', () => {
  const report = [
    'Работы приостановлены — Нет доступа к оборудованию',
    'Осмотр выполнен',
    'Нужен ремонт: Износ канатов\nЛифт остановлен',
    '  Работы приостановлены — Ожидание запчастей, \n  Другое дело  \n',
    'Нужен ремонт: Скрип дверей\n\t\nЛифт работает',
    'Запись после ремонта',
  ].join('\n\n');

  it.each([
    ['no report', null, null, []],
    ['nothing recognised', 'Осмотр\n\nЗамена', null, []],
    ['last of each, lines trimmed and joined', report, 'Ожидание запчастей, Другое дело', ['Скрип дверей']],
    [
      'repair paragraph lines one per entry',
      'Нужен ремонт: Износ канатов\nЛифт остановлен',
      null,
      ['Износ канатов', 'Лифт остановлен'],
    ],
    ['prefix must open the paragraph', 'Осмотр. Работы приостановлены — нет', null, []],
    ['hold with nothing after the dash', 'Работы приостановлены — ', null, []],
  ])('%s', (_name, text, hold, repair) => {
    expect(lastHoldReasons(text)).toBe(hold);
    expect(lastRepairLines(text)).toEqual(repair);
  });

  it('reads what it wrote', () => {
    let text = appendParagraph('Осмотр', repairParagraph('Обрыв\nцепи', true));
    text = appendParagraph(text, holdParagraph(holdReasonLabels(['parts'], '')));
    expect(lastRepairLines(text)).toEqual(['Обрыв цепи', 'Лифт остановлен']);
    expect(lastHoldReasons(text)).toBe('Ожидание запчастей');
  });
});

describe('media keys', () => {
  it('adds only new keys, old ones first, skipping empty ones', () => {
    expect(unionKeys(['a', 'b'], ['b', '', 'c', 'c'])).toEqual(['a', 'b', 'c']);
    expect(unionKeys([], [])).toEqual([]);
  });
});
