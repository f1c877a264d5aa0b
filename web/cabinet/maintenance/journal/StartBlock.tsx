// The journal before its first record: either a plain note, or the three set-up steps when the plan
// has not been set up yet.
import { usePageRouter } from '../../../core/cabinet';
import { Button, EmptyState, Skeleton } from '../../../core/ui';
import { countLabel, pluralForm } from '../../../core/ui/plural';
import { houseWords, liftWords } from '../shared/words';
import { useLoad } from '../shared/useLoad';
import { journalApi } from './journalApi';
import styles from './styles';

const setupPath = '/cabinet/work/setup/';

export function StartBlock() {
  const router = usePageRouter();
  const setup = useLoad('journal-setup', (signal) => journalApi.setup(signal), '');
  if (!setup.data && !setup.error) return <Skeleton lines={3} />;
  // Without an answer the plain note is the honest one.
  if (!setup.data || setup.data.configured !== false)
    return <EmptyState title="Записей ТО пока нет" text="Записи появятся после выполнения работ." />;
  const { liftsWithoutCycle: lifts, housesWithoutMechanic: houses } = setup.data;
  const steps = [
    {
      title: 'Циклы ТО',
      state: lifts > 0 ? `${countLabel(lifts, liftWords)} без цикла` : 'У всех лифтов',
      action: lifts > 0 ? 'Настроить' : 'Изменить',
      href: `${setupPath}?step=cycles`,
    },
    {
      title: 'Кто обслуживает',
      state: houses > 0 ? `${houses} ${pluralForm(houses, houseWords)} без механика` : 'У всех домов',
      action: houses > 0 ? 'Закрепить' : 'Изменить',
      href: `${setupPath}?step=houses`,
    },
    { title: 'План месяца', state: 'По рабочим дням', action: 'Составить', href: setupPath },
  ];
  return (
    <section className={styles.start} aria-label="Начало журнала">
      <h2 className={styles.sectionTitle}>План ТО не настроен</h2>
      <p className={styles.muted}>Записи появятся после выполнения выездов по плану ТО.</p>
      <ol className={styles.steps}>
        {steps.map((step) => (
          <li key={step.title} className={styles.step}>
            <span>
              <b>{step.title}</b>
              <br />
              <span className={styles.muted}>{step.state}</span>
            </span>
            <Button size="s" variant="secondary" onClick={() => router.push(step.href)}>
              {step.action}
            </Button>
          </li>
        ))}
      </ol>
      <p className={styles.muted}>
        Внеплановую работу — ТР, ПТО, аварийный выезд — можно добавить в разделе «Осмотры и ТО».
      </p>
    </section>
  );
}
