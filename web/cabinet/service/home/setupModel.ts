// The company's set-up as the home page shows it: the launch phases of a new company and the
// reminder of the required steps left.
import type { OnboardingStep } from '../../../core/api/catalog/companyApi';
import {
  phases,
  shownSteps,
  stepLabels,
  totals,
  type Totals,
} from '../../../core/cabinet/onboarding/onboardingModel';
import { pluralForm } from '../../../core/ui/plural';

export interface PhaseRow {
  number: number;
  title: string;
  description: string;
  status: string;
  done: boolean;
  next: boolean;
  href: string;
}

export interface SetupView {
  totals: Totals;
  phases: PhaseRow[];
  continueHref: string;
  /** The first optional step left undone. */
  extraHref: string | null;
  reminder: string | null;
}

const stepHref = (key: string | undefined) => (key ? `/cabinet/onboarding/#${key}` : '/cabinet/onboarding/');

export function setupView(all: readonly OnboardingStep[]): SetupView {
  const steps = shownSteps(all);
  const byKey = new Map(steps.map((s) => [s.key, s]));
  const t = totals(steps);
  const rows: PhaseRow[] = [];
  let nextFound = false;
  let nextStepKey: string | undefined;
  for (const phase of phases) {
    if (phase.keys.includes('telephony')) continue; // optional: offered under "Дополнительно"
    const own = phase.keys.map((k) => byKey.get(k)).filter((s): s is OnboardingStep => !!s);
    if (own.length === 0) continue;
    const doneCount = own.filter((s) => s.done).length;
    const done = doneCount === own.length;
    const next = !done && !nextFound;
    const open = own.find((s) => !s.done);
    if (next) {
      nextFound = true;
      nextStepKey = open?.key;
    }
    rows.push({
      number: rows.length + 1,
      title: phase.title,
      description: phase.description,
      status: done ? 'Готово' : next ? 'Следующий этап' : `${doneCount} из ${own.length}`,
      done,
      next,
      href: stepHref((open ?? own[0]).key),
    });
  }
  const extra = steps.find((s) => !s.required && !s.done);
  const left = steps.filter((s) => s.required && !s.done);
  const label = (s: OnboardingStep) => {
    const text = stepLabels[s.key] ?? s.title;
    return s.key === 'orvik' ? text : text.charAt(0).toLowerCase() + text.slice(1);
  };
  return {
    totals: t,
    phases: rows,
    continueHref: stepHref(nextStepKey),
    extraHref: extra ? stepHref(extra.key) : null,
    reminder: left.length
      ? `Осталось ${left.length} ${pluralForm(left.length, ['шаг', 'шага', 'шагов'])}: ${left.map(label).join(', ')}.`
      : null,
  };
}
