// "/cabinet/work/": the mechanic's visits of a month by state, one visit's details, and closing it.
import { useMemo, useState } from 'react';
import { usePageRouter, usePageTitle, useTabLocation, withQuery } from '../../../core/cabinet';
import {
  Button,
  DropdownMenu,
  EmptyState,
  ErrorState,
  IconSearch,
  Skeleton,
  Tabs,
  TextField,
  cx,
  type MenuEntry,
} from '../../../core/ui';
import { dayOf } from '../../../core/dates';
import { MoveVisitDialog, WorkSectionTabs } from '../plan';
import { maintenanceApi } from '../shared/maintenanceApi';
import { periodHeading } from '../shared/maintenanceKinds';
import { useLiveReload } from '../shared/useLiveReload';
import { useLoad } from '../shared/useLoad';
import { useRegistry } from '../shared/useRegistry';
import { visitRow, type VisitRow } from '../shared/visitRow';
import { VisitCard } from './VisitCard';
import { VisitCompleteDialog } from './VisitCompleteDialog';
import { VisitDetails } from './VisitDetails';
import {
  byDateThenTitle,
  chosenMonth,
  emptyTexts,
  hubRows,
  matchesVisit,
  monthChoices,
  shiftPeriod,
  visitCategory,
  type VisitCategory,
} from './visitRules';
import { useWorkRights } from './useWorkRights';
import styles from './works.module.css';

const hubPath = '/cabinet/work/';
const views: VisitCategory[] = ['overdue', 'planned', 'done'];
const viewLabels: Record<VisitCategory, string> = {
  overdue: 'Просрочено',
  planned: 'Запланировано',
  done: 'Выполнено',
};

export default function WorkHubPage() {
  usePageTitle('Осмотры и ТО — Кабинет');
  const { query } = useTabLocation();
  const router = usePageRouter();
  const rights = useWorkRights();
  const [today] = useState(() => dayOf(new Date()));
  const current = today.slice(0, 7);
  const month = chosenMonth(query.get('month'), current);
  const previous = shiftPeriod(month, -1);
  const mine = query.get('mine') === '1' && rights.plan;
  const search = query.get('q') ?? '';
  const requestedView = query.get('view') as VisitCategory | null;
  const view: VisitCategory = requestedView && views.includes(requestedView) ? requestedView : 'overdue';
  const openKey = query.get('visit');
  const openPeriod = openKey ? chosenMonth(query.get('period'), openKey.slice(0, 7)) : null;
  const third = openPeriod && openPeriod !== month && openPeriod !== previous ? openPeriod : null;

  const state = {
    month: query.get('month'),
    mine: query.get('mine'),
    q: search || null,
    view: query.get('view'),
    visit: openKey,
    period: query.get('period'),
  };
  const go = (change: Partial<typeof state>) => router.replace(withQuery(hubPath, { ...state, ...change }));
  const hubUrl = withQuery(hubPath, state);

  const mechanicId = rights.seesAll ? undefined : rights.me || undefined;
  const months = [month, previous, ...(third ? [third] : [])];
  const visits = useLoad(
    `visits:${months.join(',')}:${mechanicId ?? ''}`,
    async (signal) => {
      const answers = await Promise.all(
        months.map((period) => maintenanceApi.visits({ period, mechanicId }, signal)),
      );
      return answers.map((answer) => answer.visits);
    },
    'Не удалось загрузить выезды',
  );
  const registry = useRegistry();
  useLiveReload(['maintenance_plan', 'maintenance_records', 'inspections'], visits.reload);

  const maps = registry.lookup;
  const [chosenRows, previousRows, thirdRows] = useMemo(
    () =>
      (visits.data ?? [[], [], []]).map((list) =>
        (list ?? []).map((visit) => visitRow(visit, maps.objects, maps.lifts)),
      ),
    [visits.data, maps],
  );
  const rows = useMemo(
    () => hubRows(previousRows ?? [], chosenRows ?? [], mine ? rights.me : null),
    [previousRows, chosenRows, mine, rights.me],
  );
  const counts = Object.fromEntries(
    views.map((v) => [v, rows.filter((row) => visitCategory(row, today) === v).length]),
  ) as Record<VisitCategory, number>;
  const shown = rows
    .filter((row) => visitCategory(row, today) === view && matchesVisit(row, search))
    .sort(byDateThenTitle);
  const openRow = openKey
    ? [...(chosenRows ?? []), ...(previousRows ?? []), ...(thirdRows ?? [])].find(
        (row) => row.key === openKey,
      )
    : undefined;

  const [dialog, setDialog] = useState<{ kind: 'complete' | 'move'; row: VisitRow } | null>(null);
  const afterAction = () => {
    visits.reload();
    go({ visit: null, period: null });
  };

  const filterEntries: MenuEntry[] = [
    { type: 'label', label: 'Месяц' },
    {
      type: 'radio',
      value: month,
      onValueChange: (value) => go({ month: value === current ? null : value, visit: null, period: null }),
      options: monthChoices(current),
    },
    ...(rights.plan
      ? ([
          { type: 'separator' },
          { type: 'label', label: 'Механик' },
          {
            type: 'checkbox',
            label: 'Только мои',
            checked: mine,
            onCheckedChange: (checked: boolean) =>
              go({ mine: checked ? '1' : null, visit: null, period: null }),
          },
        ] as MenuEntry[])
      : []),
  ];
  const sectionEntries: MenuEntry[] = [
    { label: 'ТО по лифтам', href: '/cabinet/work/maintenance/' },
    ...(rights.inspections ? [{ label: 'Осмотры по лифтам', href: '/cabinet/work/inspections/' }] : []),
    ...(rights.plan
      ? [
          { label: 'План ТО', href: '/cabinet/work/plan/' },
          { label: 'Настройка', href: '/cabinet/work/setup/' },
        ]
      : []),
  ];

  const list = () => {
    if (visits.error && !visits.data) return <ErrorState message={visits.error} onRetry={visits.reload} />;
    if (!visits.data) return <Skeleton lines={6} />;
    if (shown.length === 0)
      return (
        <EmptyState
          title={search ? 'Выезды не найдены' : emptyTexts[view]}
          action={
            search || mine ? (
              <Button
                variant="secondary"
                onClick={() => go({ q: null, mine: null, visit: null, period: null })}
              >
                Сбросить
              </Button>
            ) : undefined
          }
        />
      );
    return (
      <ul className={styles.list} aria-label="Выезды">
        {shown.map((row) => (
          <VisitCard
            key={row.key}
            row={row}
            today={today}
            active={row.key === openKey}
            onOpen={() =>
              go({ view, visit: row.key, period: row.visit.works[0]?.period ?? row.date.slice(0, 7) })
            }
          />
        ))}
      </ul>
    );
  };

  return (
    <div className={styles.page}>
      <WorkSectionTabs group="work" current={hubPath} />
      <div className={styles.header}>
        <h1 className={styles.title}>Осмотры и ТО</h1>
        <div className={styles.actions}>
          <DropdownMenu
            trigger={
              <Button variant="secondary">
                Фильтры · {periodHeading(month)}
                {mine ? ' · Только мои' : ''}
              </Button>
            }
            entries={filterEntries}
          />
          <DropdownMenu
            trigger={<Button variant="secondary">Разделы осмотров и ТО</Button>}
            entries={sectionEntries}
            align="end"
          />
        </div>
      </div>
      <TextField
        label="Поиск"
        placeholder="Дом, адрес или лифт"
        leftSlot={<IconSearch size={18} />}
        value={search}
        onChange={(e) => go({ q: e.target.value || null })}
      />
      <Tabs
        label="Статусы выездов"
        items={views.map((v) => ({ value: v, label: viewLabels[v], count: counts[v] }))}
        value={view}
        onValueChange={(value) => go({ view: value, visit: null, period: null })}
      />
      <div className={cx(openKey && styles.split)}>
        <div>{list()}</div>
        {openKey && (
          <aside className={styles.pane} aria-label="Детали выезда">
            {openRow ? (
              <VisitDetails
                row={openRow}
                period={openPeriod ?? openRow.date.slice(0, 7)}
                today={today}
                rights={rights}
                returnTo={hubUrl}
                onClose={() => go({ visit: null, period: null })}
                onComplete={() => setDialog({ kind: 'complete', row: openRow })}
                onMove={() => setDialog({ kind: 'move', row: openRow })}
              />
            ) : visits.data ? (
              <EmptyState title="Выезд не найден" text="Выезд перенесен или его нет в плане." />
            ) : (
              <Skeleton lines={5} />
            )}
          </aside>
        )}
      </div>
      {dialog?.kind === 'complete' && (
        <VisitCompleteDialog
          row={dialog.row}
          today={today}
          onClose={() => setDialog(null)}
          onDone={afterAction}
        />
      )}
      {dialog?.kind === 'move' && (
        <MoveVisitDialog
          row={dialog.row}
          period={current}
          today={today}
          onClose={() => setDialog(null)}
          onMoved={afterAction}
        />
      )}
    </div>
  );
}
