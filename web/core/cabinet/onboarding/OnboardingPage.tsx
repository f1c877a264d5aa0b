// "Настройка компании": the company's set-up progress in five phases. The company step edits six
// fields of the company's details here; the other steps link to the screens that do the work.
import { useCallback, useEffect, useState } from 'react';
import { companyApi, type OnboardingStep } from '../../api/catalog/companyApi';
import { orgApi, type OrgProfile } from '../../api/catalog/orgApi';
import { ApiError } from '../../api/errors';
import { Button, ErrorState, ProgressBar, Skeleton, TextField, toast } from '../../ui';
import type { CapabilitiesState } from '../access/capabilitiesStore';
import { useCapabilities } from '../access/useCapabilities';
import { usePageTitle, useTabLocation, useWorkspace } from '../workspace/WorkspaceContext';
import {
  nextStep,
  openStep,
  phases,
  progressText,
  shownSteps,
  stepLabels,
  stepLinks,
  totals,
} from './onboardingModel';
import styles from './OnboardingPage.module.css';

type Load =
  | { status: 'loading' }
  | { status: 'forbidden' }
  | { status: 'failed' }
  | { status: 'ready'; steps: OnboardingStep[] };

const mayManage = (s: CapabilitiesState) => !s.ready || s.perms.includes('org.manage');

export default function OnboardingPage() {
  usePageTitle('Настройка компании — Кабинет');
  const { navigate } = useWorkspace();
  const { hash } = useTabLocation();
  const [load, setLoad] = useState<Load>({ status: 'loading' });
  // The step opened without a fragment stays open while its progress changes.
  const [firstOpen, setFirstOpen] = useState<string | null>(null);

  const reload = useCallback(() => {
    companyApi.onboarding().then(
      (answer) => {
        const steps = shownSteps(answer?.steps ?? []);
        setLoad({ status: 'ready', steps });
        setFirstOpen((key) => key ?? openStep(steps, '')?.key ?? null);
      },
      (failure: unknown) =>
        setLoad({ status: failure instanceof ApiError && failure.status === 403 ? 'forbidden' : 'failed' }),
    );
  }, []);
  useEffect(reload, [reload]);

  if (load.status === 'loading') return <Skeleton lines={6} />;
  if (load.status === 'forbidden') return <ErrorState title="Настройка компании недоступна" message="" />;
  if (load.status === 'failed')
    return (
      <ErrorState
        title="Не удалось загрузить настройку компании"
        message=""
        onRetry={() => {
          setLoad({ status: 'loading' });
          reload();
        }}
      />
    );

  const { steps } = load;
  const sum = totals(steps);
  const current = openStep(steps, hash || (firstOpen ? `#${firstOpen}` : ''));
  const next = current ? nextStep(steps, current.key) : undefined;
  const go = (key: string) => navigate(`/cabinet/onboarding/#${key}`, true);

  return (
    <div className={styles.page}>
      <section className={styles.progress} aria-label="Прогресс настройки">
        <p className={styles.progressText} data-testid="onboarding-progress">
          {progressText(sum)}
        </p>
        <ProgressBar
          value={sum.required ? (sum.requiredDone / sum.required) * 100 : 100}
          label="Прогресс настройки"
        />
      </section>
      <div className={styles.layout}>
        <nav className={styles.phases} aria-label="Шаги настройки">
          {phases.map((phase) => {
            const inPhase = steps.filter((s) => phase.keys.includes(s.key));
            if (inPhase.length === 0) return null;
            return (
              <div key={phase.title} className={styles.phase}>
                <h2 className={styles.phaseTitle}>{phase.title}</h2>
                <p className={styles.phaseText}>{phase.description}</p>
                <ul className={styles.steps}>
                  {inPhase.map((s) => (
                    <li key={s.key}>
                      <button
                        type="button"
                        className={styles.step}
                        aria-current={s.key === current?.key ? 'step' : undefined}
                        data-done={s.done || undefined}
                        onClick={() => go(s.key)}
                      >
                        <span>{stepLabels[s.key] ?? s.title}</span>
                        <span className={styles.state}>
                          {s.done ? 'Готово' : s.required ? '' : 'Необязательно'}
                        </span>
                      </button>
                    </li>
                  ))}
                </ul>
              </div>
            );
          })}
        </nav>
        {current && (
          <section className={styles.panel} aria-label={stepLabels[current.key] ?? current.title}>
            <h2 className={styles.panelTitle}>{stepLabels[current.key] ?? current.title}</h2>
            {current.key === 'org_profile' ? (
              <CompanyStep onSaved={reload} />
            ) : (
              <p className={styles.stepText}>
                {current.done ? 'Шаг выполнен.' : 'Шаг еще не выполнен.'}{' '}
                {stepLinks[current.key] && <a href={stepLinks[current.key]}>Перейти к разделу</a>}
              </p>
            )}
            {next && next.key !== current.key && (
              <div className={styles.footer}>
                <Button variant="secondary" onClick={() => go(next.key)}>
                  {current.required ? 'Следующий шаг' : 'Пропустить'}
                </Button>
              </div>
            )}
          </section>
        )}
      </div>
    </div>
  );
}

const companyFields = [
  { key: 'legalName', label: 'Организация', placeholder: 'ООО «Пример»' },
  { key: 'inn', label: 'ИНН', placeholder: '2300000000' },
  { key: 'city', label: 'Город', placeholder: 'Краснодар' },
  { key: 'phone', label: 'Телефон', placeholder: '+7 861 000-00-00' },
  { key: 'email', label: 'Почта', placeholder: 'office@example.ru' },
  { key: 'directorFullName', label: 'Руководитель', placeholder: 'Иванов Иван Иванович' },
] as const;

type CompanyForm = Record<(typeof companyFields)[number]['key'], string>;

function formOf(profile: OrgProfile): CompanyForm {
  return Object.fromEntries(companyFields.map((f) => [f.key, profile[f.key] ?? ''])) as CompanyForm;
}

function CompanyStep({ onSaved }: { onSaved(): void }) {
  const canEdit = useCapabilities(mayManage);
  const [form, setForm] = useState<CompanyForm | null>(null);
  const [failed, setFailed] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');

  const load = useCallback(() => {
    orgApi.profile().then(
      (profile) => {
        setFailed(false);
        setForm(formOf(profile));
      },
      () => setFailed(true),
    );
  }, []);
  useEffect(load, [load]);

  if (failed) return <ErrorState message="Не удалось загрузить реквизиты." onRetry={load} />;
  if (!form) return <Skeleton lines={4} />;

  const save = () => {
    setSaving(true);
    setError('');
    const patch = Object.fromEntries(
      companyFields.map((f) => [f.key, form[f.key].trim() === '' ? null : form[f.key].trim()]),
    );
    orgApi.updateProfile(patch).then(
      (profile) => {
        setSaving(false);
        setForm(formOf(profile));
        toast.show({ text: 'Реквизиты сохранены', tone: 'success' });
        onSaved();
      },
      (failure: unknown) => {
        setSaving(false);
        setError(
          failure instanceof ApiError && failure.message ? failure.message : 'Не удалось сохранить реквизиты',
        );
      },
    );
  };

  return (
    <form
      className={styles.form}
      onSubmit={(event) => {
        event.preventDefault();
        if (canEdit) save();
      }}
    >
      {!canEdit && (
        <p className={styles.readOnly}>Только просмотр. Изменения доступны администратору компании.</p>
      )}
      {companyFields.map((field) => (
        <TextField
          key={field.key}
          label={field.label}
          placeholder={field.placeholder}
          value={form[field.key]}
          readOnly={!canEdit}
          onChange={(event) => setForm({ ...form, [field.key]: event.target.value })}
        />
      ))}
      {error && (
        <p className={styles.error} role="alert">
          {error}
        </p>
      )}
      {canEdit && (
        <div>
          <Button type="submit" loading={saving}>
            Сохранить
          </Button>
        </div>
      )}
    </form>
  );
}
