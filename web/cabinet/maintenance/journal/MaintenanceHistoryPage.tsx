// /cabinet/maintenance/history/: completed works of the last 3, 6 or 12 months by month, for one
// object (opened with `object`) or all; deleting the rows a person may delete, and the export.
import { useMemo, useState } from 'react';
import { useSession } from '../../../core/auth';
import { useBreadcrumbs, usePageTitle, useTabLocation } from '../../../core/cabinet';
import { JournalExportDialog, SelectionBar, useListSelection } from '../../../core/journals';
import {
  Button,
  Checkbox,
  ConfirmDialog,
  DropdownMenu,
  EmptyState,
  ErrorState,
  IconButton,
  Select,
  Skeleton,
  Tabs,
  TextField,
  useCommitUndoOnClose,
} from '../../../core/ui';
import { recordDateLabel } from '../../../core/ui/dateLabels';
import { countLabel } from '../../../core/ui/plural';
import { periodHeading, workTypeLabel } from '../shared/maintenanceKinds';
import { maintenanceRecordsApi } from '../shared/maintenanceRecordsApi';
import type { MaintenanceRecord } from '../shared/planRecords';
import { useLiveReload } from '../shared/useLiveReload';
import { useLoad } from '../shared/useLoad';
import { exportChoices, objectLabel, useRegistry } from '../shared/useRegistry';
import { useRights } from '../shared/useRights';
import { journalApi } from './journalApi';
import { groupByMonth, liftOptionLabel, recordWords } from './journalRows';
import {
  historyRows,
  matchesHistory,
  rangeBounds,
  rangeMonths,
  workColour,
  type HistoryRange,
} from './historyRows';
import { deleteWithUndo, usePendingDeletion } from './recordDeletion';
import styles from './styles';

const allLifts = '__all__';
const ranges: { value: HistoryRange; label: string }[] = [
  { value: 3, label: '3 мес' },
  { value: 6, label: '6 мес' },
  { value: 12, label: 'Год' },
];

type Asking = { ids: string[]; fromRow: boolean } | null;

export default function MaintenanceHistoryPage() {
  const { query } = useTabLocation();
  usePageTitle('История ТО — Кабинет');
  useCommitUndoOnClose();
  const can = useRights();
  const me = useSession((s) => (s.user?.id === undefined || s.user?.id === null ? '' : String(s.user.id)));
  // The object is the page's scope, read once when it opens.
  const [objectId] = useState(() => query.get('object'));
  const [today] = useState(() => new Date());
  const [range, setRange] = useState<HistoryRange>(12);
  const [liftId, setLiftId] = useState<string | null>(null);
  const [search, setSearch] = useState('');
  const { selecting, selected, start, toggle, choose, stop: stopSelecting } = useListSelection();
  const [asking, setAsking] = useState<Asking>(null);
  const [exporting, setExporting] = useState(false);

  const registry = useRegistry();
  const months = rangeMonths(range, today);
  const records = useLoad(
    `history:${months.join(',')}`,
    async (signal) =>
      (await Promise.all(months.map((month) => maintenanceRecordsApi.list({ month }, signal)))).flat(),
    'Не удалось загрузить историю.',
  );
  useLiveReload(['maintenance_records'], records.reload);
  const hidden = usePendingDeletion();

  const object = registry.data?.objects.find((o) => String(o.id) === objectId) ?? null;
  useBreadcrumbs([
    { label: 'Журналы', href: '/cabinet/journals/' },
    { label: 'Журнал ТО', href: '/cabinet/maintenance/journal/' },
    ...(objectId && object ? [{ label: objectLabel(object) }] : []),
    { label: 'История' },
  ]);

  const scopeLifts = useMemo(
    () =>
      (registry.data?.lifts ?? [])
        .filter((l) => !objectId || String(l.objectId) === objectId)
        .map((l) => ({ id: String(l.id), label: liftOptionLabel(l), objectId: String(l.objectId) }))
        .sort((a, b) => a.label.localeCompare(b.label, 'ru')),
    [registry.data, objectId],
  );
  const labelOf = useMemo(() => new Map(scopeLifts.map((l) => [l.id, l.label])), [scopeLifts]);
  const inScope = objectId ? new Set(scopeLifts.map((l) => l.id)) : null;
  const rows = historyRows(records.data ?? [], liftId ? new Set([liftId]) : inScope).filter(
    (r) => !hidden.has(r.id) && matchesHistory(r, labelOf.get(String(r.liftId)) ?? r.liftName ?? '', search),
  );
  const groups = groupByMonth(rows.map((r) => ({ ...r, period: r.date.slice(0, 7) })));
  const mayDelete = (r: MaintenanceRecord) =>
    can('maintenance.delete.any') ||
    (can('maintenance.delete.own') && me !== '' && String(r.performerId ?? '') === me);
  const deletable = rows.filter(mayDelete);
  const filtered = range !== 12 || liftId !== null || search !== '';

  const chosen = deletable.filter((r) => selected.has(r.id)).map((r) => r.id);

  const table = () => {
    if (records.error && !records.data)
      return <ErrorState message={records.error} onRetry={records.reload} />;
    if (!records.data) return <Skeleton lines={6} />;
    if (rows.length === 0)
      return filtered ? (
        <EmptyState
          title="Записи ТО не найдены"
          action={
            <Button
              variant="secondary"
              onClick={() => {
                setRange(12);
                setLiftId(null);
                setSearch('');
              }}
            >
              Сбросить
            </Button>
          }
        />
      ) : (
        <EmptyState title="Выполненных ТО нет" />
      );
    return groups.map((group) => (
      <section key={group.period} className={styles.group} aria-label={periodHeading(group.period)}>
        <h2 className={styles.groupHeading}>
          {group.heading} <span className={styles.count}>{countLabel(group.rows.length, recordWords)}</span>
        </h2>
        <table className={styles.table}>
          <thead>
            <tr>
              {selecting && <th aria-label="Выбор" />}
              <th>Дата</th>
              <th>Вид работ</th>
              <th>Лифт</th>
              <th>Отчет</th>
              <th>Исполнитель</th>
              <th aria-label="Действия" />
            </tr>
          </thead>
          <tbody>
            {group.rows.map((r) => (
              <tr key={r.id} data-row={r.id}>
                {selecting && (
                  <td>
                    {mayDelete(r) && (
                      <Checkbox
                        label="Выбрать"
                        checked={selected.has(r.id)}
                        onCheckedChange={() => toggle(r.id)}
                      />
                    )}
                  </td>
                )}
                <td>{recordDateLabel(r.date)}</td>
                <td className={styles.kind} style={{ color: workColour(r.workType) }}>
                  {workTypeLabel(r.workType)}
                </td>
                <td>{labelOf.get(String(r.liftId)) ?? r.liftName ?? '—'}</td>
                <td>{r.report?.trim() || r.description?.trim() || '—'}</td>
                <td>{r.performerName?.trim() || '—'}</td>
                <td>
                  {mayDelete(r) && (
                    <DropdownMenu
                      trigger={<IconButton label="Действия" icon={<span aria-hidden>⋯</span>} size="s" />}
                      entries={[
                        {
                          label: 'Выбрать',
                          onSelect: () => start(r.id),
                        },
                        { label: 'Удалить', onSelect: () => setAsking({ ids: [r.id], fromRow: true }) },
                      ]}
                    />
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </section>
    ));
  };

  return (
    <div className={styles.page}>
      <div className={styles.header}>
        <h1 className={styles.title}>История ТО</h1>
        <div className={styles.actions}>
          {deletable.length > 0 && (
            <Button variant="secondary" onClick={() => (selecting ? stopSelecting() : start())}>
              {selecting ? 'Готово' : 'Выбрать'}
            </Button>
          )}
          {can('maintenance.export') && (
            <Button variant="secondary" onClick={() => setExporting(true)}>
              Экспорт
            </Button>
          )}
        </div>
      </div>
      <div className={styles.toolbar}>
        <Tabs
          label="Период истории"
          variant="segmented"
          items={ranges.map((r) => ({ value: String(r.value), label: r.label }))}
          value={String(range)}
          onValueChange={(value) => setRange(Number(value) as HistoryRange)}
        />
        {scopeLifts.length > 1 && (
          <Select
            label="Лифт"
            options={[
              { value: allLifts, label: 'Все лифты' },
              ...scopeLifts.map((l) => ({ value: l.id, label: l.label })),
            ]}
            value={liftId ?? allLifts}
            onValueChange={(value) => setLiftId(value === allLifts ? null : value)}
          />
        )}
        <TextField
          label="Поиск"
          placeholder="Лифт, механик, отчет"
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
      </div>
      {selecting && (
        <SelectionBar
          selected={chosen.length}
          total={deletable.length}
          onSelectAll={(all) => choose(all ? deletable.map((r) => r.id) : [])}
          onDone={stopSelecting}
        >
          <Button
            size="s"
            variant="danger"
            disabled={chosen.length === 0}
            onClick={() => setAsking({ ids: chosen, fromRow: false })}
          >
            Удалить
          </Button>
        </SelectionBar>
      )}
      {table()}
      <ConfirmDialog
        open={asking !== null}
        onOpenChange={(value) => !value && setAsking(null)}
        title={
          asking?.fromRow
            ? 'Удалить выбранные записи?'
            : `Удалить ${countLabel(asking?.ids.length ?? 0, recordWords)}?`
        }
        description={
          asking?.fromRow
            ? `Будет удалено ${countLabel(asking.ids.length, recordWords)}. Действие необратимо.`
            : undefined
        }
        confirmLabel="Удалить"
        tone="danger"
        onConfirm={() => {
          if (!asking) return;
          deleteWithUndo(asking.ids, {
            failureText: (failure) =>
              failure instanceof Error && failure.message ? failure.message : 'Не удалось удалить записи.',
            onDone: records.reload,
          });
          stopSelecting();
        }}
      />
      <JournalExportDialog
        open={exporting}
        onOpenChange={setExporting}
        period={{ year: today.getFullYear(), month: null }}
        bounds={rangeBounds(range, today)}
        {...exportChoices(registry.data, liftOptionLabel)}
        objectId={objectId}
        onExport={journalApi.exportJournal}
      />
    </div>
  );
}
