// The month board: mechanics × working days, the metrics, and the month's visits with their corrections.
import { useMemo, useState } from 'react';
import { usePageTitle } from '../../../core/cabinet';
import {
  Button,
  ConfirmDialog,
  EmptyState,
  ErrorState,
  IconSearch,
  Tabs,
  TextField,
  cx,
  toast,
} from '../../../core/ui';
import { countLabel, pluralForm } from '../../../core/ui/plural';
import { maintenanceApi } from '../shared/maintenanceApi';
import { periodHeading } from '../shared/maintenanceKinds';
import { useLiveReload } from '../shared/useLiveReload';
import { useLoad } from '../shared/useLoad';
import { useRegistry } from '../shared/useRegistry';
import { useRights } from '../shared/useRights';
import { visitRow, type VisitRow } from '../shared/visitRow';
import { liftWords, mechanicWords, visitWords } from '../shared/words';
import {
  boardMetrics,
  cellCounts,
  dayPositions,
  initialDay,
  listRows,
  mechanicRows,
  noMechanic,
  shownDays,
  type ListState,
} from './boardModel';
import { BoardGrid } from './BoardGrid';
import { HandOverDialog } from './HandOverDialog';
import { VisitItem } from './VisitItem';
import { MoveVisitDialog } from './MoveVisitDialog';
import { addMonths, dayOf, firstDayOf, inlineWeekdayDay, lastDayOf, monthOf } from '../../../core/dates';
import { WorkSectionTabs } from './WorkSectionTabs';
import styles from './plan.module.css';

export default function PlanBoardPage() {
  usePageTitle('План ТО — Кабинет');
  const can = useRights();
  if (!can('maintenance.plan'))
    return (
      <div className={styles.page}>
        <EmptyState title="План ТО недоступен" text="Доступ выдает администратор компании." />
      </div>
    );
  return <PlanBoard />;
}

interface Selection {
  day: string | null;
  /** null: every mechanic of the day. */
  mechanicId: string | null;
}

function PlanBoard() {
  const can = useRights();
  const [today] = useState(() => dayOf(new Date()));
  const currentPeriod = monthOf(today);
  const [month, setMonth] = useState<'current' | 'next'>('current');
  const period = month === 'current' ? currentPeriod : addMonths(currentPeriod, 1);

  const visits = useLoad(
    `visits:${period}`,
    (signal) => maintenanceApi.visits({ period }, signal),
    'Не удалось загрузить выезды',
  );
  const registry = useRegistry();
  const settings = useLoad(
    'settings',
    (signal) => maintenanceApi.settings(signal),
    'Не удалось загрузить параметры плана',
  );
  const dryRun = useLoad(
    `dry:${period}`,
    async () => {
      try {
        return await maintenanceApi.layout(period, true);
      } catch {
        return null;
      }
    },
    '',
  );
  const calendar = useLoad(
    `cal:${period}`,
    async (signal) => {
      try {
        return await maintenanceApi.workDays(firstDayOf(period), lastDayOf(period), signal);
      } catch {
        return [];
      }
    },
    '',
  );
  const reloadPlan = () => {
    visits.reload();
    settings.reload();
    dryRun.reload();
  };
  useLiveReload(['maintenance_plan', 'maintenance_assignment', 'maintenance_regime'], reloadPlan);
  useLiveReload(['maintenance_settings'], settings.reload);

  const { objects, lifts } = registry.lookup;
  const rows = useMemo(
    () => (visits.data?.visits ?? []).map((visit) => visitRow(visit, objects, lifts)),
    [visits.data, objects, lifts],
  );

  const norm = settings.data?.liftsPerDay ?? dryRun.data?.liftsPerDay ?? 2;
  const days = shownDays(period, settings.data?.workdays, calendar.data ?? [], rows);
  const mechanics = mechanicRows(rows, dryRun.data?.mechanics ?? []);
  const cells = cellCounts(rows);
  const metrics = boardMetrics(rows, today, norm);
  const positions = dayPositions(rows);
  const laidOut = settings.data?.months?.some((m) => m.period === period && m.laidOutAt);

  // The selection starts anew for each month once its visits are in.
  const [selection, setSelection] = useState<Selection & { period: string | null }>({
    period: null,
    day: null,
    mechanicId: null,
  });
  if (visits.data && selection.period !== period)
    setSelection({ period, day: initialDay(days, today, rows), mechanicId: null });
  const [mode, setMode] = useState<'day' | 'month'>('day');
  const [listState, setListState] = useState<ListState>('all');
  const [search, setSearch] = useState('');
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const [moving, setMoving] = useState<VisitRow | null>(null);
  const [handing, setHanding] = useState<VisitRow | null>(null);
  const [layingOut, setLayingOut] = useState(false);

  const select = (day: string, mechanicId: string | null) => {
    setSelection({ period, day, mechanicId });
    setMode('day');
  };
  const shown = listRows(rows, {
    mode,
    day: selection.day,
    mechanicId: selection.mechanicId,
    state: listState,
    search,
    today,
  });
  const mechanicName = (id: string | null) =>
    id === null
      ? null
      : id === noMechanic
        ? 'Без механика'
        : (mechanics.find((m) => m.id === id)?.name ?? null);
  const heading =
    mode === 'month' || !selection.day
      ? 'Выезды месяца'
      : [inlineWeekdayDay(selection.day), mechanicName(selection.mechanicId)].filter(Boolean).join(' · ');

  const layOut = async () => {
    try {
      await maintenanceApi.layout(period, false);
    } catch {
      throw new Error('Не удалось составить план. Повторите.');
    }
    reloadPlan();
    toast.show({ tone: 'success', text: 'План составлен' });
  };

  const loading = visits.loading || settings.loading;
  const boardMechanics = mechanics
    .filter((m) => m.id !== noMechanic)
    .map((m) => ({ id: m.id, name: m.name }));

  return (
    <div className={styles.page}>
      <WorkSectionTabs group="work" current="/cabinet/work/plan/" />
      <header className={styles.header}>
        <div className={styles.headings}>
          <h2 className={styles.title}>{periodHeading(period)}</h2>
          <p className={styles.muted}>
            {laidOut ? 'Выезды распределены по рабочим дням' : 'Даты выездов по правилам циклов ТО'} ·{' '}
            <a href="/cabinet/work/setup/">Параметры плана</a>
          </p>
        </div>
        <div className={styles.actions}>
          <Button
            variant="secondary"
            size="s"
            disabled={month === 'current'}
            onClick={() => setMonth('current')}
          >
            Прошлый месяц
          </Button>
          <Button variant="secondary" size="s" disabled={month === 'next'} onClick={() => setMonth('next')}>
            Следующий месяц
          </Button>
          <Button
            size="s"
            disabled={loading || Boolean(visits.error) || Boolean(settings.error) || !settings.data}
            onClick={() => setLayingOut(true)}
          >
            Составить план
          </Button>
        </div>
      </header>
      {settings.error && !settings.data && (
        <ErrorState
          title="Не удалось загрузить параметры плана"
          message={settings.error}
          onRetry={settings.reload}
        />
      )}
      {visits.error && !visits.data ? (
        <ErrorState message={visits.error} onRetry={visits.reload} />
      ) : !visits.data ? (
        <p className={styles.muted} aria-busy="true">
          Загрузка плана…
        </p>
      ) : rows.length === 0 ? (
        <EmptyState
          title="В плане пока нет выездов"
          action={<a href="/cabinet/work/setup/#cycles">Настроить циклы ТО</a>}
        />
      ) : (
        <>
          <section className={styles.metrics} aria-label="Показатели месяца">
            <Metric
              label="Лифтов в плане"
              value={metrics.lifts}
              note={countLabel(metrics.mechanics, mechanicWords)}
            />
            <Metric label="Выполнено" value={metrics.done} note="Все работы лифта закрыты" />
            <Metric label="Срок выезда прошел" value={metrics.overdue} note="Есть незакрытые работы" />
            <Metric label="Предстоит" value={metrics.upcoming} note="Сегодня и до конца месяца" />
          </section>
          {(metrics.unassignedLifts > 0 || metrics.overDays > 0) && (
            <p className={styles.attention} role="note">
              <span>
                {[
                  metrics.unassignedLifts > 0
                    ? `Без механика: ${countLabel(metrics.unassignedLifts, liftWords)}`
                    : '',
                  metrics.overDays > 0 ? `Дней сверх нормы: ${metrics.overDays}` : '',
                ]
                  .filter(Boolean)
                  .join(' · ')}
              </span>
              <a href="/cabinet/work/setup/#houses">Назначить механиков</a>
            </p>
          )}
          <BoardGrid
            days={days}
            mechanics={mechanics}
            cells={cells}
            norm={norm}
            today={today}
            selected={mode === 'day' ? selection : null}
            onSelect={select}
          />
          <section aria-label="Выезды" className={styles.fields} style={{ maxWidth: 'none' }}>
            <div className={styles.toolbar}>
              <Tabs
                label="Выезды за"
                variant="segmented"
                value={mode}
                onValueChange={(value) => setMode(value === 'month' ? 'month' : 'day')}
                items={[
                  { value: 'day', label: 'Выбранный день' },
                  { value: 'month', label: 'Весь месяц' },
                ]}
              />
              <Tabs
                label="Состояние выездов"
                variant="segmented"
                value={listState}
                onValueChange={(value) => setListState(value as ListState)}
                items={[
                  { value: 'all', label: 'Все' },
                  { value: 'overdue', label: 'Срок прошел' },
                  { value: 'done', label: 'Выполнено' },
                ]}
              />
              <TextField
                label="Поиск выездов"
                labelHidden
                type="search"
                placeholder={mode === 'day' ? 'Поиск в выбранном дне' : 'Дом, адрес или лифт за месяц'}
                value={search}
                onChange={(event) => setSearch(event.target.value)}
                leftSlot={<IconSearch size={18} />}
              />
            </div>
            <h3 className={styles.sectionTitle}>
              {heading}{' '}
              <span className={styles.muted}>
                {shown.length} {pluralForm(shown.length, visitWords)}
              </span>
            </h3>
            {shown.length === 0 ? (
              <EmptyState
                title="Выездов по этим условиям нет"
                text={
                  search.trim()
                    ? 'Измените поиск или выберите весь месяц.'
                    : 'Выберите другой день или состояние выездов.'
                }
                action={
                  <Button
                    variant="secondary"
                    onClick={() => {
                      setSearch('');
                      setListState('all');
                      setMode('month');
                    }}
                  >
                    Сбросить
                  </Button>
                }
              />
            ) : (
              <ul className={styles.list} aria-label="Список выездов">
                {shown.map((row) => (
                  <VisitItem
                    key={row.key}
                    row={row}
                    today={today}
                    position={positions.get(row.key)}
                    open={expanded.has(row.key)}
                    canAssign={can('maintenance.assign')}
                    onToggle={() =>
                      setExpanded((keys) => {
                        const next = new Set(keys);
                        if (next.has(row.key)) next.delete(row.key);
                        else next.add(row.key);
                        return next;
                      })
                    }
                    onMove={() => setMoving(row)}
                    onHand={() => setHanding(row)}
                  />
                ))}
              </ul>
            )}
          </section>
        </>
      )}
      <ConfirmDialog
        open={layingOut}
        onOpenChange={setLayingOut}
        title={`Составить план: ${periodHeading(period)}?`}
        description={`Выезды выбранного месяца будут распределены по рабочим дням. Норма: ${norm} ${pluralForm(
          norm,
          ['лифт', 'лифта', 'лифтов'],
        )} в день на механика. Перенесенные вручную выезды и прошедшие дни не изменятся.`}
        confirmLabel="Составить план"
        onConfirm={layOut}
      />
      {moving && (
        <MoveVisitDialog
          row={moving}
          period={period}
          today={today}
          onClose={() => setMoving(null)}
          onMoved={reloadPlan}
        />
      )}
      {handing && (
        <HandOverDialog
          row={handing}
          period={period}
          mechanics={boardMechanics}
          onClose={() => setHanding(null)}
          onDone={reloadPlan}
        />
      )}
    </div>
  );
}

function Metric({ label, value, note }: { label: string; value: number; note: string }) {
  return (
    <div className={styles.metric} role="group" aria-label={label}>
      <span className={styles.muted}>{label}</span>
      <span className={styles.metricValue}>{value}</span>
      <span className={cx(styles.muted, styles.small)}>{note}</span>
    </div>
  );
}
