import { describe, expect, it } from 'vitest';
import { countLabel, pluralForm, type PluralForms } from './plural';

const lifts: PluralForms = ['лифт', 'лифта', 'лифтов'];

describe('pluralForm', () => {
  it.each([
    [0, 'лифтов'],
    [1, 'лифт'],
    [2, 'лифта'],
    [4, 'лифта'],
    [5, 'лифтов'],
    [11, 'лифтов'],
    [12, 'лифтов'],
    [14, 'лифтов'],
    [21, 'лифт'],
    [22, 'лифта'],
    [101, 'лифт'],
    [111, 'лифтов'],
    [112, 'лифтов'],
    [1004, 'лифта'],
    [-1, 'лифт'],
    [2.7, 'лифта'],
  ])('%d → %s', (n, form) => {
    expect(pluralForm(n, lifts)).toBe(form);
  });

  it('puts the number before the word', () => {
    expect(countLabel(23, ['ключ', 'ключа', 'ключей'])).toBe('23 ключа');
  });
});
