// The company's objects: search, status tabs, the pinned mechanics, and the chosen object or lift
// beside the list.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { fileUrl } from '../../../core/api';
import {
  PageHeaderActions,
  usePageRouter,
  usePageTitle,
  useTabLocation,
  useWorkspace,
} from '../../../core/cabinet';
import { cabinetRoutes } from '../../routes';
import {
  Button,
  buttonClassName,
  EmptyState,
  ErrorState,
  IconArrowLeft,
  IconBuilding,
  IconSearch,
  InlineError,
  Skeleton,
  Tabs,
  TextField,
  cx,
} from '../../../core/ui';
import {
  catalogScroll,
  filterRows,
  liftsCell,
  objectListRow,
  rememberObjectsListUrl,
  scrollKey,
  viewCounts,
  viewOf,
  type CatalogView,
  type ObjectListRow,
} from './catalogRows';
import { LiftDetails } from './LiftDetails';
import { ObjectDetails, type ObjectTab } from './ObjectDetails';
import { objectsApi } from './objectsApi';
import { useLoad } from '../shared/useLoad';
import { useLiveReload } from '../shared/useLiveReload';
import { useRights } from '../shared/useRights';
import styles from './ObjectsCatalogPage.module.css';
import shared from './registry.module.css';

interface CatalogAddress {
  q?: string;
  view?: CatalogView;
  object?: string | null;
  lift?: string | null;
}

function catalogUrl({ q, view, object, lift }: CatalogAddress): string {
  const params = new URLSearchParams();
  if (q) params.set('q', q);
  if (view && view !== 'all') params.set('view', view);
  if (object) params.set('object', object);
  if (object && lift) params.set('lift', lift);
  const text = params.toString();
  return `/cabinet/objects/${text ? `?${text}` : ''}`;
}

const skeletonRows = 8;

export default function ObjectsCatalogPage() {
  usePageTitle('Объекты — Кабинет');
  const can = useRights();
  const router = usePageRouter();
  const { active } = useWorkspace();
  const { query } = useTabLocation();
  const q = query.get('q') ?? '';
  const view = viewOf(query.get('view'));
  const selected = query.get('object');
  const selectedLift = selected ? query.get('lift') : null;
  const address: CatalogAddress = { q, view, object: selected, lift: selectedLift };
  const go = (change: CatalogAddress, push = false) => {
    const next = catalogUrl({ ...address, ...change });
    if (push) router.push(next);
    else router.replace(next);
  };

  const list = useLoad('objects', (signal) => objectsApi.list({ signal }), 'Не удалось загрузить объекты.');
  useLiveReload(['objects', 'lifts'], list.reload);
  const rows = (list.data ?? []).map(objectListRow);
  const ids = rows.map((row) => row.id).join(',');
  const mechanics = useLoad(
    list.data ? `mechanics:${ids}` : null,
    async (signal) => {
      const answer = await objectsApi.pinnedMechanics(ids ? ids.split(',') : [], signal);
      return new Map(answer.map((entry) => [String(entry.objectId), entry.mechanic?.name ?? null]));
    },
    'Не удалось загрузить',
  );

  const shown = filterRows(rows, q, view);
  const counts = viewCounts(rows);
  const filtered = q.trim() !== '' || view !== 'all';

  const catalogAddress = catalogUrl({ q, view, object: selected });
  useEffect(() => {
    if (active) rememberObjectsListUrl(catalogAddress);
  }, [active, catalogAddress]);

  // The list's scroll position per filter, restored when the same filter is shown again.
  const filterKey = scrollKey(view, q);
  const filterKeyRef = useRef(filterKey);
  const loaded = list.data !== null;
  useEffect(() => {
    if (!active) return;
    const save = () => catalogScroll.save(filterKeyRef.current, window.scrollY);
    window.addEventListener('scroll', save, { passive: true });
    return () => window.removeEventListener('scroll', save);
  }, [active]);
  useLayoutEffect(() => {
    filterKeyRef.current = filterKey;
    const y = catalogScroll.read(filterKey);
    if (loaded && y !== undefined) window.scrollTo(0, y);
  }, [filterKey, loaded]);

  // The embedded card keeps its tab in memory; the lifts button of a row opens it on "Лифты".
  const [objectTab, setObjectTab] = useState<ObjectTab>('overview');
  const select = (id: string, tab: ObjectTab = 'overview') => {
    setObjectTab(tab);
    go({ object: id, lift: null }, true);
  };

  // Focus follows a new choice into the detail region.
  const detailRef = useRef<HTMLDivElement>(null);
  const selection = `${selected ?? ''}/${selectedLift ?? ''}`;
  const lastSelection = useRef(selection);
  useEffect(() => {
    if (lastSelection.current === selection) return;
    lastSelection.current = selection;
    if (selected) detailRef.current?.focus();
  }, [selection, selected]);

  // The field follows the address (back and forward) and the address follows the field.
  const [search, setSearch] = useState(q);
  const [searchOf, setSearchOf] = useState(q);
  if (searchOf !== q) {
    setSearchOf(q);
    setSearch(q);
  }

  const selectedMissing = selected !== null && loaded && !rows.some((row) => row.id === selected);

  return (
    <div className={cx(styles.layout, selected && styles.withDetail)}>
      {can('objects.create') && (
        <PageHeaderActions>
          <a
            className={buttonClassName({ variant: 'secondary', size: 's' })}
            href="/cabinet/admin/objects/import/"
          >
            Импорт объектов
          </a>
          <a className={buttonClassName({ variant: 'secondary', size: 's' })} href="/cabinet/admin/objects/">
            Управление объектами
          </a>
          <a className={buttonClassName({ size: 's' })} href="/cabinet/admin/objects/">
            Добавить
          </a>
        </PageHeaderActions>
      )}
      <section className={styles.listPane} aria-label="Объекты">
        <div className={shared.toolbar}>
          <TextField
            className={shared.search}
            label="Поиск объектов"
            labelHidden
            type="search"
            placeholder="Название или адрес"
            value={search}
            onChange={(event) => {
              setSearch(event.target.value);
              go({ q: event.target.value });
            }}
            leftSlot={<IconSearch size={18} />}
          />
          <Tabs
            label="Состояние объектов"
            variant="segmented"
            value={view}
            onValueChange={(value) => go({ view: viewOf(value) })}
            items={[
              { value: 'all', label: 'Все' },
              { value: 'working', label: 'В работе', count: loaded ? counts.working : undefined },
              { value: 'stopped', label: 'Есть остановки', count: loaded ? counts.stopped : undefined },
            ]}
          />
        </div>
        <p className={shared.status} role="status" aria-live="polite">
          {filtered && loaded ? `Найдено ${shown.length} из ${rows.length}` : ''}
        </p>
        {list.error && list.data && <InlineError message={list.error} onRetry={list.reload} />}
        {list.error && !list.data ? (
          <ErrorState message={list.error} onRetry={list.reload} />
        ) : !loaded ? (
          <CatalogSkeleton />
        ) : rows.length === 0 ? (
          <EmptyState
            icon={<IconBuilding size={24} />}
            title="Объектов нет"
            text={
              can('objects.create') ? 'Добавьте объект.' : 'Объекты появятся после добавления в компанию.'
            }
          />
        ) : shown.length === 0 ? (
          <EmptyState
            title="Объекты не найдены"
            text="Измените название, адрес или фильтр состояния."
            action={
              <Button variant="secondary" onClick={() => go({ q: '', view: 'all' })}>
                Сбросить
              </Button>
            }
          />
        ) : (
          <table className={styles.table}>
            <thead>
              <tr>
                <th scope="col">Объект</th>
                <th scope="col">Лифты</th>
                <th scope="col">Механик</th>
              </tr>
            </thead>
            <tbody>
              {shown.map((row) => (
                <CatalogRow
                  key={row.id}
                  row={row}
                  selected={row.id === selected}
                  mechanic={
                    mechanics.loading
                      ? undefined
                      : mechanics.error
                        ? 'Не удалось загрузить'
                        : (mechanics.data?.get(row.id) ?? 'Не закреплен')
                  }
                  onSelect={() => select(row.id)}
                  onOpen={() => router.push(cabinetRoutes.object(row.id))}
                  onLifts={() => select(row.id, 'lifts')}
                />
              ))}
            </tbody>
          </table>
        )}
      </section>
      {selected && (
        <div
          className={styles.detailPane}
          ref={detailRef}
          tabIndex={-1}
          role="region"
          aria-label="Подробности"
        >
          {selectedMissing ? (
            <EmptyState
              title="Объект не найден"
              text="Объект удален или доступ к нему изменился."
              action={
                <Button variant="secondary" onClick={() => go({ object: null, lift: null }, true)}>
                  Вернуться к списку
                </Button>
              }
            />
          ) : selectedLift ? (
            <>
              <Button
                variant="ghost"
                size="s"
                icon={<IconArrowLeft size={16} />}
                onClick={() => go({ lift: null }, true)}
              >
                К объекту
              </Button>
              <LiftDetails key={selectedLift} objectId={selected} liftId={selectedLift} embedded />
            </>
          ) : (
            <ObjectDetails
              key={selected}
              objectId={selected}
              embedded
              tab={objectTab}
              onTabChange={setObjectTab}
              onOpenLift={(liftId) => go({ lift: liftId }, true)}
            />
          )}
        </div>
      )}
    </div>
  );
}

function CatalogRow({
  row,
  selected,
  mechanic,
  onSelect,
  onOpen,
  onLifts,
}: {
  row: ObjectListRow;
  selected: boolean;
  /** undefined while loading */
  mechanic: string | undefined;
  onSelect(): void;
  onOpen(): void;
  onLifts(): void;
}) {
  const [coverBroken, setCoverBroken] = useState(false);
  const cover = row.cover && !coverBroken ? fileUrl(row.cover) : undefined;
  const cell = liftsCell(row);
  return (
    <tr
      className={cx(styles.row, selected && styles.selected)}
      aria-selected={selected}
      onClick={onSelect}
      onDoubleClick={onOpen}
      data-testid="object-row"
    >
      <td>
        <div className={styles.objectCell}>
          <span className={styles.cover} aria-hidden>
            {cover ? (
              <img src={cover} alt="" onError={() => setCoverBroken(true)} />
            ) : (
              <IconBuilding size={20} />
            )}
          </span>
          <span className={shared.rowMain}>
            <button
              type="button"
              className={styles.titleButton}
              onClick={(event) => {
                event.stopPropagation();
                onSelect();
              }}
            >
              {row.title}
            </button>
            {row.address && <span className={shared.rowText}>{row.address}</span>}
          </span>
        </div>
      </td>
      <td>
        <button
          type="button"
          className={styles.liftsButton}
          aria-label={`Лифты объекта ${row.title}`}
          onClick={(event) => {
            event.stopPropagation();
            onLifts();
          }}
        >
          <span className={shared.rowTitle}>{cell.count}</span>
          <span className={cx(shared.rowText, row.stopped > 0 && styles.stopped)}>{cell.status}</span>
        </button>
      </td>
      <td className={shared.rowText}>
        {mechanic === undefined ? <Skeleton shape="text" width={96} /> : mechanic}
      </td>
    </tr>
  );
}

function CatalogSkeleton() {
  return (
    <div className={styles.skeleton} aria-busy="true">
      {Array.from({ length: skeletonRows }, (_, i) => (
        <Skeleton key={i} height={48} />
      ))}
    </div>
  );
}
