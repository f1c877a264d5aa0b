// The launch panel of a new company and the reminder of the set-up steps left.
import { ProgressBar } from '../../../core/ui';
import { progressText } from '../../../core/cabinet/onboarding/onboardingModel';
import type { SetupView } from './setupModel';
import styles from './home.module.css';

export function LaunchPanel({ view }: { view: SetupView }) {
  const t = view.totals;
  return (
    <section className={styles.block} aria-label="Запуск компании">
      <p>{progressText(t)}</p>
      <ProgressBar value={(100 * t.requiredDone) / Math.max(1, t.required)} label="Настройка компании" />
      <a className={styles.primaryLink} href={view.continueHref}>
        Продолжить настройку
      </a>
      <ol className={styles.phases}>
        {view.phases.map((p) => (
          <li key={p.title}>
            <a className={styles.row} href={p.href}>
              <span className={p.done ? styles.phaseDone : styles.phaseNumber}>
                {p.done ? '✓' : p.number}
              </span>
              <span className={styles.rowMain}>
                <strong>{p.title}</strong>
                <span>{p.description}</span>
              </span>
              <span className={p.next ? styles.noteStrong : styles.note}>{p.status}</span>
            </a>
          </li>
        ))}
      </ol>
      {view.extraHref && (
        <div>
          <h3>Дополнительно</h3>
          <a href={view.extraHref}>Настроить почту диспетчерской</a>
        </div>
      )}
    </section>
  );
}

export function SetupReminder({ view }: { view: SetupView }) {
  return (
    <section className={styles.reminder} aria-label="Настройка компании">
      <strong>Настройка компании</strong>
      <span>{view.reminder}</span>
      <span>
        Готово {view.totals.requiredDone} из {view.totals.required}
      </span>
      <a href={view.continueHref}>Продолжить настройку</a>
    </section>
  );
}
