import { describe, expect, it } from 'vitest';
import type { OnboardingStep } from '../../api/catalog/companyApi';
import { nextStep, openStep, progressText, shownSteps, totals } from './onboardingModel';

const step = (key: string, done: boolean, required = true): OnboardingStep => ({
  key,
  title: key,
  required,
  done,
});

const steps = shownSteps([
  step('org_profile', true),
  step('documents', false),
  step('objects', false),
  step('team', true),
  step('plan', false),
  step('telephony', false, false),
  step('orvik', false),
]);

describe('set-up progress', () => {
  it('drops the steps it does not show and counts required ones', () => {
    expect(steps.map((s) => s.key)).toEqual(['org_profile', 'objects', 'team', 'plan', 'telephony']);
    const t = totals(steps);
    expect(t).toEqual({ all: 5, done: 2, required: 4, requiredDone: 2, complete: false });
    expect(progressText(t)).toBe('Готово 2 из 4 обязательных шагов');
  });

  it('opens the named step, else the first required one not done', () => {
    expect(openStep(steps, '#team')?.key).toBe('team');
    expect(openStep(steps, '')?.key).toBe('objects');
    expect(openStep(steps, '#unknown')?.key).toBe('objects');
    const allRequiredDone = steps.map((s) => (s.required ? { ...s, done: true } : s));
    expect(openStep(allRequiredDone, '')?.key).toBe('telephony');
  });

  it('moves on in order and wraps to the first open required step', () => {
    expect(nextStep(steps, 'objects')?.key).toBe('team');
    expect(nextStep(steps, 'telephony')?.key).toBe('objects');
  });
});
