// The inspections list: work mode (/cabinet/work/inspections/: due rows, completion, voiding, remedy
// notes) and journal mode (/cabinet/journals/inspections/: closed rows only, no row actions).
import { useMemo, useState } from 'react';
import { usePageRouter, usePageTitle, useTabLocation, withQuery } from '../../../core/cabinet';
import {
  JournalExportDialog,
  SelectionBar,
  useListSelection,
  VoidedText,
  formatFilterPeriod,
  parseFilterPeriod,
  periodBounds,
  periodMonths,
} from '../../../core/journals';
import {
  Badge,
  Button,
  Checkbox,
  DropdownMenu,
  EmptyState,
  ErrorState,
  IconButton,
  Skeleton,
  Tabs,
  cx,
} from '../../../core/ui';
import { inspectionsApi } from '../shared/inspectionsApi';
import { maintenanceApi } from '../shared/maintenanceApi';
import { useLiveReload } from '../shared/useLiveReload';
import { useLoad } from '../shared/useLoad';
import { JournalFilters } from '../shared/JournalFilters';
import { exportChoices, useRegistry } from '../shared/useRegistry';
import { InspectionCompleteDialog, type CompleteTarget } from './InspectionCompleteDialog';
import { InspectionDetails } from './InspectionDetails';
import {
  closedRows,
  dueRows,
  liftLine,
  matchesSearch,
  rowDescription,
  rowTitle,
  stateLabels,
  type InspectionRow,
  type ListMode,
  type Registry,
} from './inspectionRows';
import { useInspectionRights } from './inspectionRights';
import { RemedyDialog } from './RemedyDialog';
import { liftOptionLabel, UnscheduledDialog } from './UnscheduledDialog';
import { VoidDialog } from './VoidDialog';
import styles from '../shared/journalList.module.css';

const workPath = '/cabinet/work/inspections/';
const journalPath = '/cabinet/journals/inspections/';
const shortMonths = ['янв', 'фев', 'мар', 'апр', 'мая', 'июн', 'июл', 'авг', 'сен', 'окт', 'ноя', 'дек'];

function dayShort(day: string): string {
  const [, m, d] = day.split('-').map(Number);
  return m ? `${d} ${shortMonths[m - 1]}` : day;
}

type Open =
  | { kind: 'complete'; targets: CompleteTarget[] }
  | { kind: 'void' | 'remedy'; id: string }
  | { kind: 'unscheduled' | 'export' }
  | null;

function targetOf(row: InspectionRow): CompleteTarget {
  return row.record
    ? { kind: 'record', key: row.key, id: row.record.id }
    : { kind: 'occurrence', key: row.key, assetId: row.liftId, period: row.period };
}

export default function InspectionsPage() {
  const { pathname, query } = useTabLocation();
  const router = usePageRouter();
  const journal = pathname.startsWith('/cabinet/journals/');
  const path = journal ? journalPath : workPath;
  usePageTitle(journal ? 'Журнал осмотров — Кабинет' : 'Осмотры — Кабинет');
  const rights = useInspectionRights();
  const [today] = useState(() => new Date());

  const period = parseFilterPeriod(query.get('filterPeriod'), today);
  const periodValue = formatFilterPeriod(period, today);
  const objectId = query.get('object');
  const search = query.get('q') ?? '';
  const modes: ListMode[] = journal ? ['done', 'moved'] : ['overdue', 'planned', 'done', 'moved'];
  const requested = query.get('mode') as ListMode | null;
  const mode: ListMode = requested && modes.includes(requested) ? requested : modes[0];
  const openId = query.get('id');

  const go = (change: Record<string, string | null>) => {
    const next = {
      q: search,
      mode: query.get('mode'),
      filterPeriod: periodValue,
      object: objectId,
      id: openId,
      ...change,
    };
    router.replace(withQuery(path, next));
  };

  const { from, to } = periodBounds(period);
  const months = periodMonths(period, today);
  const records = useLoad(
    `records:${journal}:${from}:${to}:${objectId ?? ''}`,
    (signal) => inspectionsApi.list({ from, to, objectId, byPeriod: !journal }, signal),
    'Не удалось загрузить журнал',
  );
  const plan = useLoad(
    `plan:${months.join(',')}:${objectId ?? ''}`,
    async (signal) => {
      const answers = await Promise.all(
        months.map((m) =>
          maintenanceApi.schedule(
            { period: m, produces: 'inspection', objectId: objectId ?? undefined },
            signal,
          ),
        ),
      );
      return answers.flatMap((a) => a.occurrences.filter((o) => o.produces === 'inspection'));
    },
    'Не удалось загрузить план осмотров. Повторите.',
  );
  const registry = useRegistry();
  const reload = () => {
    records.reload();
    plan.reload();
  };
  useLiveReload(['inspections', 'maintenance_plan'], reload);

  const lookup: Registry = registry.lookup;

  const due = useMemo(
    () => (records.data ? dueRows(records.data, plan.data ?? [], today) : []),
    [records.data, plan.data, today],
  );
  const closed = useMemo(
    () => (records.data ? closedRows(records.data, false, today) : []),
    [records.data, today],
  );
  const movedCount = closed.filter((r) => r.record?.transcribedAt).length;
  const rows = (() => {
    const base =
      mode === 'overdue'
        ? due.filter((r) => r.state === 'overdue')
        : mode === 'planned'
          ? due.filter((r) => r.state === 'planned')
          : mode === 'moved'
            ? closed.filter((r) => r.record?.transcribedAt)
            : closed;
    return base.filter((r) => matchesSearch(r, search, lookup));
  })();

  const { selecting, selected, start, toggle, choose, stop: stopSelecting } = useListSelection();
  const [open, setOpen] = useState<Open>(null);
  const dueMode = mode === 'overdue' || mode === 'planned';

  const objects = registry.data?.objects ?? [];

  const tabItems = [
    ...(journal
      ? []
      : [
          { value: 'overdue', label: 'Просроченные', count: due.filter((r) => r.state === 'overdue').length },
          {
            value: 'planned',
            label: 'Запланированные',
            count: due.filter((r) => r.state === 'planned').length,
          },
        ]),
    { value: 'done', label: 'Выполнено' },
    { value: 'moved', label: 'Перенесенные', count: movedCount },
  ];

  const list = () => {
    if (records.error && !records.data)
      return <ErrorState message={records.error} onRetry={records.reload} />;
    if (!records.data) return <Skeleton lines={6} />;
    if (rows.length === 0)
      return (
        <EmptyState
          title={search ? 'Ничего не найдено' : 'За период записей нет'}
          action={
            search || objectId || periodValue ? (
              <Button variant="secondary" onClick={() => router.replace(path)}>
                Сбросить
              </Button>
            ) : undefined
          }
        />
      );
    return (
      <ul className={styles.list} aria-label="Осмотры">
        {rows.map((row) => (
          <RowCard
            key={row.key}
            row={row}
            registry={lookup}
            active={openId === row.key}
            selecting={selecting && dueMode}
            selected={selected.has(row.key)}
            onToggle={() => toggle(row.key)}
            onOpen={() => row.record && go({ id: row.record.id })}
            actions={
              journal ? null : (
                <RowActions
                  row={row}
                  canComplete={rights.complete}
                  canVoid={rights.void}
                  canRemedy={row.record ? rights.remedy(row.record) : false}
                  onComplete={() => setOpen({ kind: 'complete', targets: [targetOf(row)] })}
                  onSelect={() => start(row.key)}
                  onVoid={() => row.record && setOpen({ kind: 'void', id: row.record.id })}
                  onRemedy={() => row.record && setOpen({ kind: 'remedy', id: row.record.id })}
                />
              )
            }
          />
        ))}
      </ul>
    );
  };

  const missing = journal ? due.length : 0;
  return (
    <div className={styles.page}>
      <div>
        <Button variant="link" onClick={() => router.push(journal ? '/cabinet/journals/' : '/cabinet/work/')}>
          {journal ? '← Журналы' : '← Осмотры и ТО'}
        </Button>
      </div>
      <div className={styles.header}>
        <h1 className={styles.title}>{journal ? 'Журнал осмотров' : 'Периодические осмотры'}</h1>
        <div className={styles.actions}>
          <Button variant="secondary" disabled={!rights.export} onClick={() => setOpen({ kind: 'export' })}>
            Экспорт
          </Button>
          {!journal && rights.create && (
            <Button onClick={() => setOpen({ kind: 'unscheduled' })}>Внеплановый осмотр</Button>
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
      {journal && missing > 0 && (
        <p className={styles.muted}>
          {`Осмотры без записи: ${missing}. `}
          <a href={workPath}>Проверить осмотры</a>
        </p>
      )}
      {plan.error && !journal && <ErrorState message={plan.error} onRetry={plan.reload} />}
      <Tabs
        label="Осмотры"
        items={tabItems}
        value={mode}
        onValueChange={(value) => go({ mode: value, id: null })}
      />
      {selecting && dueMode && (
        <SelectionBar
          selected={selected.size}
          total={rows.length}
          onSelectAll={(all) => choose(all ? rows.map((r) => r.key) : [])}
          onDone={stopSelecting}
        >
          <Button
            size="s"
            disabled={selected.size === 0}
            onClick={() =>
              setOpen({ kind: 'complete', targets: rows.filter((r) => selected.has(r.key)).map(targetOf) })
            }
          >
            Выполнено
          </Button>
        </SelectionBar>
      )}
      <div className={cx(openId && styles.split)}>
        <div>{list()}</div>
        {openId && (
          <aside className={styles.pane} aria-label="Запись осмотра">
            <InspectionDetails key={openId} id={openId} onChanged={reload} />
          </aside>
        )}
      </div>
      {open?.kind === 'complete' && (
        <InspectionCompleteDialog
          targets={open.targets}
          onClose={() => {
            setOpen(null);
            stopSelecting();
          }}
          onChanged={reload}
        />
      )}
      {open?.kind === 'void' && <VoidDialog id={open.id} onClose={() => setOpen(null)} onChanged={reload} />}
      {open?.kind === 'remedy' && (
        <RemedyDialog id={open.id} onClose={() => setOpen(null)} onChanged={reload} />
      )}
      {open?.kind === 'unscheduled' && (
        <UnscheduledDialog
          lifts={registry.data?.lifts ?? []}
          onClose={() => setOpen(null)}
          onChanged={reload}
        />
      )}
      <JournalExportDialog
        open={open?.kind === 'export'}
        onOpenChange={(value) => !value && setOpen(null)}
        period={period}
        {...exportChoices(registry.data, liftOptionLabel)}
        objectId={objectId}
        onExport={async (request) => {
          await inspectionsApi.exportJournal({
            from: request.from,
            to: request.to,
            objectId: request.objectId,
            ...(request.liftId ? { liftIds: [request.liftId] } : {}),
            journalNumber: request.journalNumber,
          });
          reload();
        }}
      />
    </div>
  );
}

function RowCard({
  row,
  registry,
  active,
  selecting,
  selected,
  onToggle,
  onOpen,
  actions,
}: {
  row: InspectionRow;
  registry: Registry;
  active: boolean;
  selecting: boolean;
  selected: boolean;
  onToggle(): void;
  onOpen(): void;
  actions: React.ReactNode;
}) {
  const record = row.record;
  const voided = row.state === 'void';
  const closedRow = row.state === 'done' || row.state === 'defects' || voided;
  const tone = voided
    ? 'neutral'
    : row.state === 'defects' || row.state === 'overdue'
      ? 'danger'
      : row.state === 'done'
        ? 'success'
        : 'accent';
  return (
    <li className={cx(styles.card, active && styles.cardActive)} data-row={row.key}>
      <span>{selecting && <Checkbox label="Выбрать" checked={selected} onCheckedChange={onToggle} />}</span>
      <button type="button" className={styles.cardMain} onClick={onOpen}>
        <span className={styles.chips}>
          <Badge tone={tone}>{stateLabels[row.state]}</Badge>
          <span className={styles.cardText}>
            {[record?.shortId, dayShort(row.date)].filter(Boolean).join(' · ')}
          </span>
          <span className={styles.cardText}>Осмотр</span>
        </span>
        <span className={styles.cardTitle}>
          <VoidedText voided={voided} reason={null}>
            {rowTitle(row, registry)}
          </VoidedText>
        </span>
        <span className={styles.cardText}>{liftLine(row, registry)}</span>
        {rowDescription(row) && (
          <span className={cx(styles.cardText, voided && styles.defects)}>{rowDescription(row)}</span>
        )}
        <span className={styles.cardText}>
          Осмотрел: {record?.inspectorName || 'Не назначен'} · Подписал:{' '}
          {record?.signedByName || 'Не подписан'}
        </span>
        <span className={cx(styles.strip, closedRow && styles.stripFull)} />
      </button>
      <span className={styles.actions}>{actions}</span>
    </li>
  );
}

function RowActions({
  row,
  canComplete,
  canVoid,
  canRemedy,
  onComplete,
  onSelect,
  onVoid,
  onRemedy,
}: {
  row: InspectionRow;
  canComplete: boolean;
  canVoid: boolean;
  canRemedy: boolean;
  onComplete(): void;
  onSelect(): void;
  onVoid(): void;
  onRemedy(): void;
}) {
  if (row.state === 'overdue' || row.state === 'planned') {
    if (!canComplete) return null;
    return (
      <>
        <Button size="s" onClick={onComplete}>
          Выполнено
        </Button>
        <DropdownMenu
          trigger={<IconButton label="Действия" icon={<span aria-hidden>⋯</span>} size="s" />}
          entries={[{ label: 'Выбрать', onSelect }]}
        />
      </>
    );
  }
  const done = row.state === 'done' || row.state === 'defects';
  return (
    <>
      {done && canRemedy && (
        <Button size="s" variant="secondary" onClick={onRemedy}>
          Отметить устранение
        </Button>
      )}
      {done && canVoid && (
        <Button size="s" variant="ghost" onClick={onVoid}>
          Аннулировать
        </Button>
      )}
    </>
  );
}
