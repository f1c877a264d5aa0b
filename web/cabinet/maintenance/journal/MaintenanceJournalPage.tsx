// The maintenance records list in its two modes: the statutory journal (/cabinet/maintenance/journal/:
// done rows) and the planners' due works (/cabinet/work/maintenance/: overdue and planned rows, new
// records, bulk completion). Both correct rows: select, complete, delete, move or skip.
import { useMemo, useState } from 'react';
import { usePageRouter, usePageTitle, useTabLocation, withQuery } from '../../../core/cabinet';
import {
  JournalExportDialog,
  SelectionBar,
  useListSelection,
  VoidedText,
  formatFilterPeriod,
  isWholeCurrentYear,
  parseFilterPeriod,
  periodBounds,
  periodMonths,
} from '../../../core/journals';
import {
  Badge,
  Button,
  Checkbox,
  ConfirmDialog,
  DropdownMenu,
  EmptyState,
  ErrorState,
  IconButton,
  Skeleton,
  Tabs,
  cx,
  useCommitUndoOnClose,
  type BadgeTone,
} from '../../../core/ui';
import { countLabel } from '../../../core/ui/plural';
import { MaintenanceRecordView, type RecordAddress } from '../works';
import { maintenanceApi } from '../shared/maintenanceApi';
import { maintenanceErrorText } from '../shared/maintenanceErrorText';
import { monthShortNames } from '../../../core/dates';
import { maintenanceRecordsApi } from '../shared/maintenanceRecordsApi';
import type { MaintenanceRecord } from '../shared/planRecords';
import { ShiftOrSkipDialog, type ShiftTarget } from '../shared/ShiftOrSkipDialog';
import { useLiveReload } from '../shared/useLiveReload';
import { useLoad } from '../shared/useLoad';
import { JournalFilters } from '../shared/JournalFilters';
import { exportChoices, useRegistry } from '../shared/useRegistry';
import { useRights } from '../shared/useRights';
import { CompleteDialog } from './CompleteDialog';
import { journalApi } from './journalApi';
import {
  buildRows,
  groupByMonth,
  liftLine,
  liftOptionLabel,
  localMonth,
  matchesSearch,
  modeLists,
  recordWords,
  rowCaption,
  rowTitle,
  type JournalMode,
  type JournalRow,
  type Registry,
  type RowTone,
} from './journalRows';
import { NewRecordDialog } from './NewRecordDialog';
import { deleteWithUndo, usePendingDeletion } from './recordDeletion';
import { StartBlock } from './StartBlock';
import styles from './styles';

export const workListPath = '/cabinet/work/maintenance/';
export const journalPath = '/cabinet/maintenance/journal/';
export const historyPath = '/cabinet/maintenance/history/';

const tones: Record<RowTone, BadgeTone> = {
  done: 'success',
  voided: 'neutral',
  overdue: 'danger',
  soon: 'warning',
  planned: 'accent',
};

function dayShort(day: string): string {
  const [, m, d] = day.split('-').map(Number);
  return m ? `${d} ${monthShortNames[m - 1]}` : day;
}

const monthBefore = (month: string) => {
  const [y, m] = month.split('-').map(Number);
  return localMonth(new Date(y, m - 2, 1));
};

type Open =
  | { kind: 'complete'; rows: JournalRow[] }
  | { kind: 'delete'; ids: string[] }
  | { kind: 'shift'; target: ShiftTarget }
  | { kind: 'create' | 'export' }
  | null;

export default function MaintenanceJournalPage() {
  const { pathname, query } = useTabLocation();
  const router = usePageRouter();
  const journal = !pathname.startsWith('/cabinet/work/');
  const path = journal ? pathname : workListPath;
  usePageTitle(journal ? 'Журнал ТО — Кабинет' : 'Работы ТО по лифтам — Кабинет');
  useCommitUndoOnClose();
  const can = useRights();
  const rights = {
    complete: can('maintenance.update') || can('maintenance.update.any') || can('maintenance.complete.any'),
    deleteAny: can('maintenance.delete.any'),
    deleteOwn: can('maintenance.delete.own'),
    create: can('maintenance.create'),
    plan: can('maintenance.plan'),
    export: can('maintenance.export'),
    assign: can('maintenance.assign'),
  };
  const mayDelete = rights.deleteAny || rights.deleteOwn;
  const [today] = useState(() => new Date());
  const thisMonth = localMonth(today);

  const period = parseFilterPeriod(query.get('filterPeriod'), today);
  const periodValue = formatFilterPeriod(period, today);
  const objectId = query.get('object');
  const search = query.get('q') ?? '';
  const modes: JournalMode[] = journal ? ['done', 'moved'] : ['overdue', 'planned', 'done', 'moved'];
  const defaultMode: JournalMode = journal ? 'done' : 'overdue';
  const requested = query.get('mode') as JournalMode | null;
  const mode: JournalMode = requested && modes.includes(requested) ? requested : defaultMode;
  const openId = query.get('id');
  const openLift = query.get('liftId');
  const openDate = query.get('date');

  const listUrl = (change: Record<string, string | null>) =>
    withQuery(path, {
      q: search || null,
      mode: query.get('mode'),
      filterPeriod: periodValue,
      object: objectId,
      id: openId,
      liftId: openLift,
      date: openDate,
      ...change,
    });
  const go = (change: Record<string, string | null>) => router.replace(listUrl(change));
  const reset = () => router.replace(path);

  const months = periodMonths(period, today);
  const occurrenceMonths = period.month !== null ? months : [monthBefore(thisMonth), thisMonth];
  const planned = useLoad(
    'planned',
    (signal) => maintenanceRecordsApi.list({ planned: true }, signal),
    'Не удалось загрузить',
  );
  const records = useLoad(
    `records:${months.join(',')}`,
    async (signal) =>
      (
        await Promise.all(
          months.map((month) =>
            maintenanceRecordsApi.list({ month, includeVoided: true, byPeriod: true }, signal),
          ),
        )
      ).flat(),
    'Не удалось загрузить',
  );
  const occurrences = useLoad(
    `occurrences:${occurrenceMonths.join(',')}`,
    async (signal) =>
      (
        await Promise.all(
          occurrenceMonths.map((month) =>
            maintenanceApi.schedule({ period: month, produces: 'maintenance' }, signal),
          ),
        )
      ).flatMap((answer) => answer.occurrences),
    'Не удалось загрузить',
  );
  // A whole year is checked for plan works of its other months that never got a record.
  const restMonths =
    period.month === null && period.year <= today.getFullYear()
      ? months.filter((m) => !occurrenceMonths.includes(m) && m < thisMonth)
      : [];
  const completeness = useLoad(
    restMonths.length > 0 ? `completeness:${restMonths.join(',')}` : null,
    async (signal) =>
      (
        await Promise.all(
          restMonths.map((month) =>
            maintenanceApi.schedule({ period: month, produces: 'maintenance' }, signal),
          ),
        )
      ).flatMap((answer) => answer.occurrences),
    'Не удалось проверить полноту записей. Повторите.',
  );
  const registry = useRegistry();
  const reload = () => {
    planned.reload();
    records.reload();
    occurrences.reload();
    completeness.reload();
  };
  useLiveReload(['maintenance_records', 'maintenance_plan'], reload);

  const lookup: Registry = registry.lookup;
  const hidden = usePendingDeletion();
  const loaded = planned.data !== null && records.data !== null;
  const allRows = useMemo(
    () =>
      buildRows(
        [...(planned.data ?? []), ...(records.data ?? [])],
        [...(occurrences.data ?? []), ...(completeness.data ?? [])],
        lookup,
      ),
    [planned.data, records.data, occurrences.data, completeness.data, lookup],
  );
  const shown = allRows.filter(
    (row) =>
      !hidden.has(row.key) && (!objectId || row.objectId === objectId) && matchesSearch(row, search, lookup),
  );
  const bounds = periodBounds(period);
  const lists = modeLists(shown, { from: bounds.from.slice(0, 7), to: bounds.to.slice(0, 7) }, today);
  const rows = lists[mode];
  const doneMode = mode === 'done' || mode === 'moved';
  const headerCount = lists.overdue.length + lists.planned.length + (doneMode ? rows.length : 0);
  const withoutRecord = journal
    ? shown.filter(
        (r) =>
          !r.done && !r.voided && r.period >= bounds.from.slice(0, 7) && r.period <= bounds.to.slice(0, 7),
      ).length
    : 0;

  const { selecting, selected, start, toggle, choose, stop: stopSelecting } = useListSelection();
  const [open, setOpen] = useState<Open>(null);
  const chosen = rows.filter((r) => selected.has(r.key));
  const canCompleteChosen = chosen.length > 0 && chosen.every((r) => !r.done && !r.voided);
  const canDeleteChosen = chosen.length > 0 && chosen.every((r) => r.record !== null && !r.deleted);

  const objects = registry.data?.objects ?? [];
  const filtered = Boolean(objectId) || !isWholeCurrentYear(period, today);

  const shiftTarget = (row: JournalRow): ShiftTarget => ({
    assetId: row.liftId,
    period: row.period,
    date: row.date,
    lift: liftLine(row, lookup),
    work: row.work,
  });

  const tabItems = [
    ...(journal
      ? []
      : [
          { value: 'overdue', label: 'Просроченные', count: lists.overdue.length },
          { value: 'planned', label: 'Запланированные', count: lists.planned.length },
        ]),
    { value: 'done', label: 'Выполнено' },
    { value: 'moved', label: 'Перенесенные', count: lists.moved.length },
  ];

  const card = (row: JournalRow) => (
    <RowCard
      key={row.key}
      row={row}
      registry={lookup}
      today={today}
      active={openId === row.key}
      selecting={selecting}
      selected={selected.has(row.key)}
      onToggle={() => toggle(row.key)}
      onOpen={() =>
        go(
          row.record
            ? { id: row.record.id, liftId: row.liftId, date: row.date }
            : { id: row.key, liftId: row.liftId, date: row.date },
        )
      }
      actions={
        <RowActions
          canSelect={rights.complete || mayDelete}
          canShift={rights.plan && !row.done && !row.voided && Boolean(row.liftId && row.period)}
          onSelect={() => start(row.key)}
          onShift={() => setOpen({ kind: 'shift', target: shiftTarget(row) })}
        />
      }
    />
  );

  const list = () => {
    const failure = planned.error || records.error || occurrences.error;
    if (failure && !loaded) return <ErrorState message={failure} onRetry={reload} />;
    if (!loaded) return <Skeleton lines={6} />;
    if (rows.length === 0) {
      const resetButton = (
        <Button variant="secondary" onClick={reset}>
          Сбросить
        </Button>
      );
      if (search) return <EmptyState title="Ничего не найдено" action={resetButton} />;
      if (filtered) return <EmptyState title="За период записей нет" action={resetButton} />;
      if (!journal && mode === 'overdue') return <EmptyState title="Просроченных работ нет" />;
      if (!journal && mode === 'planned') return <EmptyState title="Запланированных работ нет" />;
      if (journal && mode === 'done') return <StartBlock />;
      return <EmptyState title="За период записей нет" />;
    }
    if (!doneMode)
      return (
        <ul className={styles.list} aria-label="Записи ТО">
          {rows.map(card)}
        </ul>
      );
    return (
      <div className={styles.group}>
        {groupByMonth(rows).map((group) => (
          <section key={group.period} className={styles.group} aria-label={group.heading}>
            <h2 className={styles.groupHeading}>{group.heading}</h2>
            <ul className={styles.list} aria-label="Записи ТО">
              {group.rows.map(card)}
            </ul>
          </section>
        ))}
      </div>
    );
  };

  const onAddress = (address: RecordAddress) => go({ ...address });
  return (
    <div className={styles.page}>
      <div>
        <Button variant="link" onClick={() => router.push(journal ? '/cabinet/journals/' : '/cabinet/work/')}>
          {journal ? '← Журналы' : '← Осмотры и ТО'}
        </Button>
      </div>
      <div className={styles.header}>
        <h1 className={styles.title}>
          {journal ? 'Журнал ТО' : 'Работы ТО по лифтам'}
          {loaded && <span className={styles.count}> {headerCount}</span>}
        </h1>
        <div className={styles.actions}>
          <Button
            variant="secondary"
            onClick={() => router.push(withQuery(historyPath, { object: objectId }))}
          >
            История
          </Button>
          {rights.export && (
            <Button variant="secondary" onClick={() => setOpen({ kind: 'export' })}>
              Экспорт
            </Button>
          )}
          {!journal && rights.create && (
            <Button onClick={() => setOpen({ kind: 'create' })}>Добавить запись</Button>
          )}
        </div>
      </div>
      <JournalFilters
        period={period}
        today={today}
        objects={objects}
        objectId={objectId}
        search={search}
        onChange={go}
      />
      {journal && withoutRecord > 0 && (
        <p className={styles.notice}>
          {'Есть работы без записи. '}
          <a href={workListPath}>Проверить работы ТО</a>
        </p>
      )}
      {completeness.error && <ErrorState message={completeness.error} onRetry={completeness.reload} />}
      <Tabs
        label="Записи ТО"
        items={tabItems}
        value={mode}
        onValueChange={(value) => go({ mode: value, id: null })}
      />
      {selecting && (
        <SelectionBar
          selected={chosen.length}
          total={rows.length}
          onSelectAll={(all) => choose(all ? rows.map((r) => r.key) : [])}
          onDone={stopSelecting}
        >
          {rights.complete && (
            <Button
              size="s"
              disabled={!canCompleteChosen}
              onClick={() => setOpen({ kind: 'complete', rows: chosen })}
            >
              Выполнено
            </Button>
          )}
          {mayDelete && (
            <Button
              size="s"
              variant="danger"
              disabled={!canDeleteChosen}
              onClick={() => setOpen({ kind: 'delete', ids: chosen.map((r) => r.record!.id) })}
            >
              Удалить
            </Button>
          )}
        </SelectionBar>
      )}
      <div className={cx(openId && styles.split)}>
        <div>{list()}</div>
        {openId && (
          <aside className={styles.pane} aria-label="Запись журнала">
            <MaintenanceRecordView
              key={openId}
              id={openId}
              liftId={openLift}
              date={openDate}
              returnTo={listUrl({})}
              onAddress={onAddress}
              onChanged={reload}
            />
          </aside>
        )}
      </div>
      {open?.kind === 'complete' && (
        <CompleteDialog
          rows={open.rows}
          liftLabel={(row) => (row.liftName || row.number ? liftLine(row, lookup) : 'Лифт не указан')}
          onClose={() => {
            setOpen(null);
            stopSelecting();
          }}
          onDone={reload}
        />
      )}
      <ConfirmDialog
        open={open?.kind === 'delete'}
        onOpenChange={(value) => !value && setOpen(null)}
        title={
          open?.kind === 'delete' && open.ids.length > 1
            ? `Удалить ${countLabel(open.ids.length, recordWords)}?`
            : 'Удалить запись?'
        }
        description={
          open?.kind === 'delete' && open.ids.length > 1
            ? 'Записи будут удалены из журнала и печатной формы. Вернуть их из приложения нельзя.'
            : 'Запись будет удалена из журнала и печатной формы. Вернуть ее из приложения нельзя.'
        }
        confirmLabel="Удалить"
        tone="danger"
        onConfirm={() => {
          if (open?.kind !== 'delete') return;
          deleteWithUndo(open.ids, {
            failureText: (failure) => maintenanceErrorText(failure, 'Не удалось удалить записи'),
            onDone: reload,
          });
          stopSelecting();
        }}
      />
      {open?.kind === 'shift' && (
        <ShiftOrSkipDialog
          target={open.target}
          canAssign={rights.assign}
          onClose={() => setOpen(null)}
          onDone={reload}
        />
      )}
      {open?.kind === 'create' && (
        <NewRecordDialog
          lifts={registry.data?.lifts ?? []}
          objects={lookup.objects}
          canAssign={rights.assign}
          onClose={() => setOpen(null)}
          onDone={reload}
        />
      )}
      <JournalExportDialog
        open={open?.kind === 'export'}
        onOpenChange={(value) => !value && setOpen(null)}
        period={period}
        {...exportChoices(registry.data, liftOptionLabel)}
        objectId={objectId}
        onExport={journalApi.exportJournal}
      />
    </div>
  );
}

function RowCard({
  row,
  registry,
  today,
  active,
  selecting,
  selected,
  onToggle,
  onOpen,
  actions,
}: {
  row: JournalRow;
  registry: Registry;
  today: Date;
  active: boolean;
  selecting: boolean;
  selected: boolean;
  onToggle(): void;
  onOpen(): void;
  actions: React.ReactNode;
}) {
  const record: MaintenanceRecord | null = row.record;
  const { label, caption, tone } = rowCaption(row, today);
  const number = record?.paperNumber || record?.shortId;
  return (
    <li className={cx(styles.card, active && styles.cardActive)} data-row={row.key}>
      <span>{selecting && <Checkbox label="Выбрать" checked={selected} onCheckedChange={onToggle} />}</span>
      <button type="button" className={styles.cardMain} onClick={onOpen}>
        <span className={styles.chips}>
          <Badge tone={tones[tone]}>{label}</Badge>
          {caption && <span className={styles.cardText}>{caption}</span>}
          <span className={styles.cardText}>
            {[number ? `№ ${number}` : null, dayShort(row.date), row.transcribed ? 'архивная запись' : null]
              .filter(Boolean)
              .join(' · ')}
          </span>
          <span className={styles.cardText}>{row.work}</span>
        </span>
        <span className={styles.cardTitle}>
          <VoidedText voided={row.voided} reason={row.deleted ? record?.deleteReason : record?.voidReason}>
            {rowTitle(row, registry)}
          </VoidedText>
        </span>
        <span className={styles.cardText}>{liftLine(row, registry)}</span>
        <span className={styles.cardText}>
          Создатель: {row.creator || 'По регламенту'} · Исполнитель: {row.performer || 'Не назначен'}
        </span>
        <span className={cx(styles.strip, (row.done || row.voided) && styles.stripFull)} />
      </button>
      <span className={styles.actions}>{actions}</span>
    </li>
  );
}

function RowActions({
  canSelect,
  canShift,
  onSelect,
  onShift,
}: {
  canSelect: boolean;
  canShift: boolean;
  onSelect(): void;
  onShift(): void;
}) {
  const entries = [
    ...(canSelect ? [{ label: 'Выбрать', onSelect }] : []),
    ...(canShift ? [{ label: 'Перенести или пропустить', onSelect: onShift }] : []),
  ];
  if (entries.length === 0) return null;
  return (
    <DropdownMenu
      trigger={<IconButton label="Действия" icon={<span aria-hidden>⋯</span>} size="s" />}
      entries={entries}
    />
  );
}
