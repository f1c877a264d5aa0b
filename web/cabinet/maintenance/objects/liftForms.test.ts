import { describe, expect, it } from 'vitest';
import {
  defaultGenerator,
  liftFieldsOf,
  liftFormOf,
  liftsFromGenerator,
  liftsFromList,
  positiveOrZero,
} from './liftForms';

describe('lift forms', () => {
  it.each([
    ['9', 9],
    [' 12 ', 12],
    ['0', 0],
    ['-3', 0],
    ['abc', 0],
    ['', 0],
    ['630 кг', 630],
  ])('positiveOrZero(%s) = %d', (text, n) => {
    expect(positiveOrZero(text)).toBe(n);
  });

  it('sends text trimmed, empty as null, and keeps leading zeros of numbers', () => {
    const fields = liftFieldsOf({
      ...liftFormOf(null),
      location: '  Подъезд 1 ',
      factoryNumber: ' 000123 ',
      registrationNumber: '   ',
      kind: 'freight',
      stopsCount: '9',
    });
    expect(fields).toEqual({
      location: 'Подъезд 1',
      entrance: null,
      factoryNumber: '000123',
      registrationNumber: null,
      modelName: null,
      kind: 'freight',
      stopsCount: 9,
      capacity: 0,
    });
  });

  it('reads one lift per non-empty line in the column order of the hint', () => {
    const lifts = liftsFromList('Подъезд 1; ПП-0411; 0042; 9; 400; РБ-7; груз\n\n  \nЛевый;;;-1;x');
    expect(lifts).toEqual([
      {
        location: 'Подъезд 1',
        entrance: null,
        modelName: 'ПП-0411',
        factoryNumber: '0042',
        stopsCount: 9,
        capacity: 400,
        registrationNumber: 'РБ-7',
        kind: 'freight',
      },
      {
        location: 'Левый',
        entrance: null,
        modelName: null,
        factoryNumber: null,
        stopsCount: 0,
        capacity: 0,
        registrationNumber: null,
        kind: null,
      },
    ]);
  });

  it('generates at most 100 lifts, numbering every {n} of the template and the entrances', () => {
    const many = liftsFromGenerator({ ...defaultGenerator, count: '150', template: 'Лифт {n}{n}' });
    expect(many).toHaveLength(100);
    expect(many.slice(0, 2).map((l) => [l.location, l.entrance])).toEqual([
      ['Лифт 11', '1'],
      ['Лифт 22', '2'],
    ]);
    const plain = liftsFromGenerator({
      ...defaultGenerator,
      template: '',
      kind: 'passenger',
      stopsCount: '12',
    });
    expect(plain).toHaveLength(4);
    expect(plain[3]).toMatchObject({ location: null, entrance: '4', kind: 'passenger', stopsCount: 12 });
  });
});
