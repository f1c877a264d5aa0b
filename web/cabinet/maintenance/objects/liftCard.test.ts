import { describe, expect, it } from 'vitest';
import { liftTabOf } from './LiftDetails';
import { yearlyMonth } from './MaintenanceCycleCard';
import { residentPageUrl } from './ResidentPageCard';

describe('lift card', () => {
  it.each([
    ['2025-03-14', 'Февраль'],
    ['2025-01-01', 'Декабрь'],
    ['2025-12-31', 'Ноябрь'],
    [null, null],
    ['2025-13-01', null],
  ])('the yearly maintenance of a cycle from %s falls in %s', (anchor, month) => {
    expect(yearlyMonth(anchor)).toBe(month);
  });

  it.each([
    [null, true, 'passport'],
    ['journal', true, 'journal'],
    ['inspections', true, 'inspections'],
    ['inspections', false, 'tickets'],
    ['whatever', true, 'tickets'],
  ] as const)('tab %s (inspections allowed: %s) shows %s', (value, canInspections, tab) => {
    expect(liftTabOf(value, canInspections)).toBe(tab);
  });

  it('addresses the resident page by its encoded token', () => {
    expect(residentPageUrl('https://velmo.ru/', 'a+b/c')).toBe('https://velmo.ru/l/?t=a%2Bb%2Fc');
  });
});
