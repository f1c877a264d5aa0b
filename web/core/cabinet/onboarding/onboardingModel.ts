// The company's set-up progress: which steps count, how they group into phases, which one is open.
import type { OnboardingStep } from '../../api/catalog/companyApi';

const dropped = new Set(['documents', 'districts', 'orvik']);

export interface Phase {
  title: string;
  description: string;
  keys: readonly string[];
}

export const phases: readonly Phase[] = [
  { title: 'Компания', description: 'Реквизиты для журналов и отчетов', keys: ['org_profile'] },
  { title: 'Объекты и лифты', description: 'Адреса, подъезды и состав парка', keys: ['objects', 'lifts'] },
  { title: 'Сотрудники', description: 'Команда и доступ к работе', keys: ['team'] },
  {
    title: 'Обслуживание',
    description: 'Циклы ТО, механики и план работ',
    keys: ['cycles', 'mechanics', 'plan'],
  },
  { title: 'Записи звонков', description: 'Почта диспетчерской', keys: ['telephony'] },
];

export const stepLabels: Readonly<Record<string, string>> = {
  org_profile: 'Реквизиты',
  objects: 'Объекты',
  lifts: 'Лифты',
  team: 'Сотрудники',
  cycles: 'Цикл ТО',
  mechanics: 'Механики',
  plan: 'План ТО',
  telephony: 'Почта диспетчерской',
};

/** Where the other steps do their work. */
export const stepLinks: Readonly<Record<string, string>> = {
  objects: '/cabinet/objects/',
  lifts: '/cabinet/objects/',
  team: '/cabinet/team/',
  cycles: '/cabinet/work/setup/',
  mechanics: '/cabinet/admin/objects/',
  plan: '/cabinet/work/plan/',
  telephony: '/cabinet/company/?section=services',
};

export function shownSteps(steps: readonly OnboardingStep[]): OnboardingStep[] {
  return steps.filter((step) => !dropped.has(step.key));
}

export interface Totals {
  all: number;
  done: number;
  required: number;
  requiredDone: number;
  complete: boolean;
}

export function totals(steps: readonly OnboardingStep[]): Totals {
  const required = steps.filter((s) => s.required);
  const requiredDone = required.filter((s) => s.done).length;
  return {
    all: steps.length,
    done: steps.filter((s) => s.done).length,
    required: required.length,
    requiredDone,
    complete: requiredDone === required.length,
  };
}

export function progressText(t: Totals): string {
  return `Готово ${t.requiredDone} из ${t.required} обязательных шагов`;
}

/** The step the fragment names; else the first required step not done, else the first not done. */
export function openStep(steps: readonly OnboardingStep[], fragment: string): OnboardingStep | undefined {
  const named = steps.find((s) => s.key === fragment.replace(/^#/, ''));
  return named ?? steps.find((s) => s.required && !s.done) ?? steps.find((s) => !s.done) ?? steps[0];
}

/** The step after this one; past the last, the first open required step (else the first step). */
export function nextStep(steps: readonly OnboardingStep[], current: string): OnboardingStep | undefined {
  const at = steps.findIndex((s) => s.key === current);
  if (at >= 0 && at < steps.length - 1) return steps[at + 1];
  return steps.find((s) => s.required && !s.done && s.key !== current) ?? steps[0];
}
