// The plan's setup: responsible persons, the norm, cycles, who serves each house and past records.
import { useState } from 'react';
import { NetError } from '../../../core/api';
import { usePageRouter, usePageTitle, useTabLocation } from '../../../core/cabinet';
import { Button, ConfirmDialog, ErrorState, Skeleton, cx, toast } from '../../../core/ui';
import { objectsApi } from '../objects';
import { maintenanceApi } from '../shared/maintenanceApi';
import { loadMechanics } from '../shared/mechanics';
import { useLiveReload } from '../shared/useLiveReload';
import { useLoad } from '../shared/useLoad';
import { useRights } from '../shared/useRights';
import { CyclesSection } from './CyclesSection';
import { HousesSection, houseRows } from './HousesSection';
import { NormSection } from './NormSection';
import { addMonths, dayOf, firstDayOf, lastDayOf, monthName, monthOf } from '../../../core/dates';
import { filledLine, isSetupSection, monthsToLayOut, setupSections, type SetupSectionId } from './setupModel';
import { useSettingsSaver } from './useSettingsSaver';
import { WorkSectionTabs } from './WorkSectionTabs';
import styles from './plan.module.css';

export default function PlanSetupPage() {
  usePageTitle('Настройка работ — Кабинет');
  const can = useRights();
  if (!can('maintenance.plan'))
    return (
      <div className={styles.page}>
        <p className={styles.muted}>Нет прав на настройку плана. Доступ выдает администратор компании.</p>
      </div>
    );
  return <PlanSetup />;
}

function PlanSetup() {
  const can = useRights();
  const router = usePageRouter();
  const { pathname, query, hash } = useTabLocation();
  const [today] = useState(() => dayOf(new Date()));
  const period = monthOf(today);
  const nextPeriod = addMonths(period, 1);

  const main = useLoad(
    'setup',
    async (signal) => {
      const [settings, regime, objects] = await Promise.all([
        maintenanceApi.settings(signal),
        maintenanceApi.regime(undefined, signal),
        objectsApi.list({ signal }),
      ]);
      return { settings, regime, objects: objects ?? [] };
    },
    'Не удалось загрузить настройку ведения',
  );
  useLiveReload(['maintenance_regime', 'maintenance_settings', 'objects', 'lifts'], main.reload);
  const people = useLoad(
    'people',
    async (signal) => {
      try {
        const s = await maintenanceApi.signatories(signal);
        return {
          operation: s.operation?.fullName?.trim() || null,
          maintenance: s.maintenance?.fullName?.trim() || null,
        };
      } catch {
        return null;
      }
    },
    '',
  );
  const calendar = useLoad(
    `calendar:${period}`,
    async (signal) => {
      try {
        const days = await maintenanceApi.workDays(firstDayOf(period), lastDayOf(period), signal);
        return new Set(days.filter((d) => d.kind === 'holiday' || d.kind === 'day_off').map((d) => d.date));
      } catch {
        return new Set<string>();
      }
    },
    '',
  );
  const objectIds = (main.data?.objects ?? []).map((o) => String(o.id)).join(',');
  const houses = useLoad(
    main.data ? `houses:${objectIds}` : null,
    async (signal) => {
      const [pinned, mechanics] = await Promise.all([
        maintenanceApi.assignment(objectIds ? objectIds.split(',') : [], signal).catch((failure: unknown) => {
          if (failure instanceof NetError && failure.status === 403)
            throw new Error('Закреплять механиков за домами могут те, у кого есть доступ к назначениям');
          throw failure;
        }),
        loadMechanics().catch(() => []),
      ]);
      return { pinned, mechanics };
    },
    'Не удалось загрузить закрепления',
  );
  useLiveReload(['maintenance_assignment', 'users'], houses.reload);

  const [settings, changeSettings] = useSettingsSaver(main.data?.settings ?? null);

  const rows =
    main.data && houses.data
      ? houseRows(main.data.objects, main.data.regime.assets, houses.data.pinned)
      : null;
  const sections = setupSections({
    signatories: people.data ?? null,
    settings,
    regime: main.data?.regime.counts ?? null,
    housesWithout: rows ? rows.filter((row) => !row.pinned.mechanic).length : null,
    canArchive: can('maintenance.archive'),
  });

  const fromHash = hash.replace(/^#/, '');
  const step: SetupSectionId = isSetupSection(fromHash)
    ? fromHash
    : isSetupSection(query.get('step'))
      ? (query.get('step') as SetupSectionId)
      : 'people';
  const current = sections.find((s) => s.id === step) ?? sections[0];
  const index = sections.indexOf(current);
  const next = sections[index + 1];
  const go = (id: SetupSectionId) => router.replace(`${pathname}#${id}`);

  const [confirming, setConfirming] = useState(false);
  const layOutMonths = monthsToLayOut(settings, period, nextPeriod);
  const layOut = async () => {
    let failed = false;
    try {
      if (!settings?.configured) await maintenanceApi.saveSettings({ configured: true });
      for (const month of layOutMonths) {
        try {
          await maintenanceApi.layout(month, false);
        } catch {
          failed = true;
        }
      }
    } catch {
      failed = true;
    }
    toast.show(
      failed
        ? { tone: 'danger', text: 'Не удалось составить план месяца' }
        : { tone: 'success', text: 'План составлен' },
    );
    main.reload();
  };

  if (main.error && !main.data)
    return (
      <div className={styles.page}>
        <WorkSectionTabs group="work" current="/cabinet/work/setup/" />
        <ErrorState
          title="Не удалось загрузить настройку ведения"
          message={main.error}
          onRetry={main.reload}
        />
      </div>
    );

  return (
    <div className={styles.page}>
      <WorkSectionTabs group="work" current="/cabinet/work/setup/" />
      <header className={styles.header}>
        <div className={styles.headings}>
          <h2 className={styles.title}>
            {settings?.configured ? 'Параметры ведения' : 'Подготовка журналов'}
          </h2>
          <p className={styles.muted} role="status">
            {filledLine(sections)}
          </p>
        </div>
        <div className={styles.actions}>
          <a href="/cabinet/work/plan/">Открыть план ТО</a>
          <a href="/cabinet/journals/">Открыть журналы</a>
        </div>
      </header>
      <div className={styles.setup}>
        <nav aria-label="Разделы настройки">
          <ol className={styles.steps}>
            {sections.map((section) => (
              <li key={section.id}>
                <button
                  type="button"
                  className={cx(styles.step, section.ok && styles.stepOk)}
                  aria-current={section.id === current.id ? 'step' : undefined}
                  onClick={() => go(section.id)}
                >
                  <span>{section.title}</span>
                  <span className={styles.stepLine} data-testid={`setup-line-${section.id}`}>
                    {section.line}
                  </span>
                </button>
              </li>
            ))}
          </ol>
        </nav>
        <section className={styles.panel} aria-label={current.title}>
          <h3 className={styles.sectionTitle}>{current.title}</h3>
          {!main.data ? (
            <Skeleton shape="text" />
          ) : current.id === 'people' ? (
            <PeopleSection
              people={people.data ?? null}
              loaded={!people.loading}
              canEdit={can('org.manage')}
            />
          ) : current.id === 'norm' ? (
            settings && (
              <NormSection
                settings={settings}
                period={period}
                nonWorking={calendar.data ?? new Set()}
                onChange={changeSettings}
              />
            )
          ) : current.id === 'cycles' ? (
            <CyclesSection
              entries={main.data.regime.assets}
              objects={main.data.objects}
              period={period}
              onChanged={main.reload}
            />
          ) : current.id === 'houses' ? (
            <HousesSection
              rows={rows}
              mechanics={houses.data?.mechanics ?? []}
              loadError={houses.data ? null : houses.error}
              onChanged={houses.reload}
            />
          ) : (
            <div className={styles.fields}>
              <p className={styles.rowTitle}>Перенос журналов</p>
              <p className={styles.muted}>Прошлые записи ТО и осмотров из Excel.</p>
              <a href="/cabinet/maintenance/plan/archive/">Перенести</a>
            </div>
          )}
          <footer className={styles.footer}>
            {next ? (
              <Button variant="secondary" onClick={() => go(next.id)}>
                Далее: {next.title}
              </Button>
            ) : (
              <a href="/cabinet/work/plan/">К плану ТО</a>
            )}
            <Button onClick={() => setConfirming(true)} disabled={!main.data}>
              Составить план
            </Button>
          </footer>
        </section>
      </div>
      <ConfirmDialog
        open={confirming}
        onOpenChange={setConfirming}
        title="Составить план?"
        description={`Выезды будут распределены по рабочим дням: ${layOutMonths
          .map(monthName)
          .join(', ')}. Перенесенные вручную выезды и прошедшие дни не изменятся.`}
        confirmLabel="Составить план"
        onConfirm={layOut}
      />
    </div>
  );
}

function PeopleSection({
  people,
  loaded,
  canEdit,
}: {
  people: { operation: string | null; maintenance: string | null } | null;
  loaded: boolean;
  canEdit: boolean;
}) {
  const name = (value: string | null | undefined) =>
    !loaded ? '…' : people === null ? 'Нет данных' : value || 'Не назначен';
  return (
    <div className={styles.fields}>
      <p className={styles.muted}>
        Ф.И.О. и должности ответственных используются при печати листа заверения.
      </p>
      <ul className={styles.list}>
        <li className={styles.row}>
          <div className={styles.rowMain}>
            <span className={styles.rowTitle}>{name(people?.operation)}</span>
            <span className={styles.muted}>Ответственный за организацию эксплуатации</span>
          </div>
        </li>
        <li className={styles.row}>
          <div className={styles.rowMain}>
            <span className={styles.rowTitle}>{name(people?.maintenance)}</span>
            <span className={styles.muted}>Ответственный за ТО и ремонт</span>
          </div>
        </li>
      </ul>
      {canEdit && <a href="/cabinet/company#signatories">Изменить</a>}
    </div>
  );
}
