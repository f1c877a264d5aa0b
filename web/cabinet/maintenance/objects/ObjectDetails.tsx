// One object: its status, overview, lifts, open tickets and machine rooms. A full page or embedded
// in the catalogue's detail pane.
import { useMemo, useState } from 'react';
import { useBreadcrumbs, usePageTitle } from '../../../core/cabinet';
import { cabinetRoutes } from '../../routes';
import {
  Badge,
  buttonClassName,
  EmptyState,
  ErrorState,
  Skeleton,
  Tabs,
  TextField,
  IconSearch,
  cx,
} from '../../../core/ui';
import { countLabel } from '../../../core/ui/plural';
import { dateLabel } from '../../../core/ui/dateLabels';
import { isOpenTicket, openStopTicket } from '../shared/liftSignals';
import { liftSubtitle, liftTitle, objectStatusCounts, searchLifts } from '../shared/liftValues';
import type { LiftRecord, ObjectRecord } from '../shared/registry';
import { buildingWords, entranceWords, liftWords } from '../shared/words';
import { lastObjectsListUrl } from './catalogRows';
import { MachineRooms } from './MachineRooms';
import { objectsApi } from './objectsApi';
import { PhotoGallery } from './PhotoGallery';
import { sortNewestFirst, TicketRows } from './TicketRows';
import { useLiftTickets } from './useLiftTickets';
import { useLoad } from '../shared/useLoad';
import { useLiveReload } from '../shared/useLiveReload';
import { useRights } from '../shared/useRights';
import styles from './registry.module.css';

export type ObjectTab = 'overview' | 'lifts' | 'tickets' | 'rooms';
export const objectTabs: readonly ObjectTab[] = ['overview', 'lifts', 'tickets', 'rooms'];

export function objectTabOf(value: string | null | undefined): ObjectTab {
  return objectTabs.includes(value as ObjectTab) ? (value as ObjectTab) : 'overview';
}

export interface ObjectDetailsProps {
  objectId: string;
  embedded?: boolean;
  tab: ObjectTab;
  onTabChange(tab: ObjectTab): void;
  /** Embedded: a lift was chosen; the host shows it. Without it a lift opens its card. */
  onOpenLift?(liftId: string): void;
}

interface ObjectData {
  object: ObjectRecord;
  lifts: LiftRecord[];
}

const liftsSearchThreshold = 5;

/** The object's title as its header shows it. */
export function objectHeading(object: Pick<ObjectRecord, 'title' | 'address'>): string {
  return object.title?.trim() || object.address?.trim() || 'Объект';
}

export function ObjectDetails({
  objectId,
  embedded = false,
  tab,
  onTabChange,
  onOpenLift,
}: ObjectDetailsProps) {
  const can = useRights();
  const load = useLoad<ObjectData | null>(
    objectId,
    async (signal) => {
      const [object, lifts] = await Promise.all([
        objectsApi.get(objectId, signal),
        objectsApi.lifts(objectId, signal),
      ]);
      return object ? { object, lifts } : null;
    },
    'Не удалось загрузить объект.',
  );
  const mechanic = useLoad(
    objectId,
    async (signal) => (await objectsApi.pinnedMechanics([objectId], signal))[0]?.mechanic ?? null,
    'Не удалось загрузить',
  );
  useLiveReload(['objects', 'lifts'], load.reload);
  const tickets = useLiftTickets();
  const object = load.data?.object ?? null;
  const heading = object ? objectHeading(object) : null;

  const meta = embedded ? null : <ObjectPageMeta heading={heading} />;

  if (load.error && !load.data) {
    return (
      <>
        {meta}
        <ErrorState message={load.error} onRetry={load.reload} />
      </>
    );
  }
  if (!load.loading && load.data === null && !load.error) {
    return (
      <>
        {meta}
        <ErrorState message="Объект не найден." onRetry={load.reload} />
      </>
    );
  }
  if (!load.data || !object) {
    return (
      <>
        {meta}
        <DetailsSkeleton />
      </>
    );
  }

  const { lifts } = load.data;
  const counts = objectStatusCounts(object);
  const stopOf = (lift: LiftRecord) => openStopTicket(lift.id, tickets);
  const objectTickets = sortNewestFirst(
    tickets.filter((t) => String(t.objectId ?? '') === String(object.id) && isOpenTicket(t)),
  );
  const mayManageLifts = can('objects.lift.create') || can('objects.lift.update');
  const Heading = embedded ? 'h2' : 'h1';

  return (
    <div className={styles.page} data-testid="object-details">
      {meta}
      <header className={styles.header}>
        <div className={styles.headings}>
          <Heading className={embedded ? styles.embeddedTitle : styles.title}>{heading}</Heading>
          {object.address && object.address !== heading && (
            <p className={styles.subtitle}>{object.address}</p>
          )}
          <div className={styles.meta}>
            <StatusBadge total={counts.total} stopped={counts.stopped} />
            {counts.total > 0 && (
              <span>
                {counts.working} из {counts.total} в работе
              </span>
            )}
          </div>
        </div>
      </header>

      <Tabs
        label="Разделы объекта"
        value={tab}
        onValueChange={(value) => onTabChange(objectTabOf(value))}
        items={[
          { value: 'overview', label: 'Обзор' },
          { value: 'lifts', label: 'Лифты' },
          { value: 'tickets', label: 'Заявки' },
          { value: 'rooms', label: 'Помещения' },
        ]}
      />

      <section className={styles.panel} hidden={tab !== 'overview'} aria-label="Обзор">
        {tab === 'overview' && (
          <Overview
            object={object}
            lifts={lifts}
            mechanic={
              mechanic.loading
                ? undefined
                : mechanic.error
                  ? mechanic.error
                  : (mechanic.data?.name ?? 'Не закреплен')
            }
            canBlueprint={can('objects.blueprint.manage')}
          />
        )}
      </section>
      <section className={styles.panel} hidden={tab !== 'lifts'} aria-label="Лифты">
        {tab === 'lifts' && (
          <ObjectLifts
            objectId={object.id}
            lifts={lifts}
            isStopped={(lift) => stopOf(lift) !== null}
            mayManage={mayManageLifts}
            onOpenLift={onOpenLift}
          />
        )}
      </section>
      <section className={styles.panel} hidden={tab !== 'tickets'} aria-label="Заявки">
        {tab === 'tickets' && (
          <>
            <h3 className={styles.sectionTitle}>Открытые заявки</h3>
            <TicketRows tickets={objectTickets} empty="Открытых заявок нет." />
          </>
        )}
      </section>
      {/* The rooms stay mounted while hidden, so an opened room survives a tab switch. */}
      <section className={styles.panel} hidden={tab !== 'rooms'} aria-label="Помещения">
        <MachineRooms objectId={object.id} lifts={lifts} />
      </section>

      <footer className={styles.footer}>
        {embedded ? (
          <a className={buttonClassName({ variant: 'secondary' })} href={cabinetRoutes.object(object.id)}>
            Открыть объект
          </a>
        ) : (
          <>
            {mayManageLifts && (
              <a
                className={buttonClassName({ variant: 'secondary' })}
                href={cabinetRoutes.objectLifts(object.id)}
              >
                Управление лифтами
              </a>
            )}
            {can('objects.create') && (
              <>
                <a className={buttonClassName({ variant: 'secondary' })} href="/cabinet/admin/objects/">
                  Изменить объект
                </a>
                <a className={buttonClassName({ variant: 'secondary' })} href="/cabinet/admin/qr-codes/">
                  QR-коды объекта
                </a>
              </>
            )}
          </>
        )}
      </footer>
    </div>
  );
}

/** The full page's title and breadcrumbs. */
function ObjectPageMeta({ heading }: { heading: string | null }) {
  usePageTitle(heading ? `${heading} — Кабинет` : undefined);
  useBreadcrumbs([{ label: 'Объекты', href: lastObjectsListUrl() }, { label: heading ?? 'Объект' }]);
  return null;
}

function StatusBadge({ total, stopped }: { total: number; stopped: number }) {
  if (total === 0) return <Badge>Лифтов нет</Badge>;
  if (stopped > 0)
    return (
      <Badge tone="danger" dot>
        Есть остановленные
      </Badge>
    );
  return (
    <Badge tone="success" dot>
      Все лифты в работе
    </Badge>
  );
}

export function DetailsSkeleton() {
  return (
    <div className={styles.page} aria-busy="true">
      <Skeleton shape="text" width="40%" height={28} />
      <Skeleton shape="text" width="60%" />
      <Skeleton height={40} />
      <Skeleton lines={4} />
    </div>
  );
}

function Overview({
  object,
  lifts,
  mechanic,
  canBlueprint,
}: {
  object: ObjectRecord;
  lifts: LiftRecord[];
  /** undefined while loading */
  mechanic: string | undefined;
  canBlueprint: boolean;
}) {
  const nextService = lifts
    .map((lift) => lift.nextServiceDate)
    .filter((date): date is string => Boolean(date))
    .sort()[0];
  const buildings = object.buildingsCount ?? 0;
  const entrances = object.entrancesCount ?? 0;
  const structure =
    buildings === 0 && entrances === 0
      ? 'Корпуса и подъезды не указаны'
      : [
          buildings > 0 ? countLabel(buildings, buildingWords) : '',
          entrances > 0 ? countLabel(entrances, entranceWords) : '',
        ]
          .filter(Boolean)
          .join(' · ');
  return (
    <>
      <dl className={styles.facts}>
        <div className={styles.fact}>
          <dt>Механик</dt>
          <dd>{mechanic === undefined ? <Skeleton shape="text" className={styles.shimmer} /> : mechanic}</dd>
        </div>
        <div className={styles.fact}>
          <dt>Следующее ТО</dt>
          <dd>{nextService ? dateLabel(nextService) : 'Не запланировано'}</dd>
        </div>
      </dl>
      <p className={styles.muted}>{structure}</p>
      <PhotoGallery photos={object.images ?? []} limit={3} label="Фото объекта" />
      {canBlueprint && (
        <a
          className={cx(buttonClassName({ variant: 'link' }), styles.start)}
          href={cabinetRoutes.objectConstructor(object.id)}
        >
          Конструктор сцены
        </a>
      )}
    </>
  );
}

function ObjectLifts({
  objectId,
  lifts,
  isStopped,
  mayManage,
  onOpenLift,
}: {
  objectId: string;
  lifts: LiftRecord[];
  isStopped(lift: LiftRecord): boolean;
  mayManage: boolean;
  onOpenLift?(liftId: string): void;
}) {
  const [query, setQuery] = useState('');
  const ordered = useMemo(
    // Stopped lifts first; the sort is stable, so the company order stays within each group.
    () => [...lifts].sort((a, b) => Number(isStopped(b)) - Number(isStopped(a))),
    [lifts, isStopped],
  );
  const searchable = lifts.length > liftsSearchThreshold;
  const shown = searchable ? searchLifts(ordered, query) : ordered;
  return (
    <>
      <div className={styles.sectionHead}>
        <h3 className={styles.sectionTitle}>{countLabel(lifts.length, liftWords)}</h3>
        {mayManage && (
          <a
            className={buttonClassName({ variant: 'secondary', size: 's' })}
            href={cabinetRoutes.objectLifts(objectId)}
          >
            Управление
          </a>
        )}
      </div>
      {searchable && (
        <TextField
          label="Поиск лифтов объекта"
          labelHidden
          type="search"
          placeholder="Расположение, модель или номер…"
          value={query}
          onChange={(event) => setQuery(event.target.value)}
          leftSlot={<IconSearch size={18} />}
        />
      )}
      {shown.length === 0 ? (
        <EmptyState
          title={query.trim() && searchable ? 'Лифты не найдены. Измените запрос.' : 'Лифты не добавлены.'}
        />
      ) : (
        <ul className={styles.list} aria-label="Лифты объекта">
          {shown.map((lift) => {
            const content = (
              <>
                <span className={styles.rowMain}>
                  <span className={styles.rowTitle}>{liftTitle(lift)}</span>
                  <span className={styles.rowText}>{liftSubtitle(lift)}</span>
                </span>
                <LiftStatusBadge stopped={isStopped(lift)} />
              </>
            );
            return (
              <li key={lift.id}>
                {onOpenLift ? (
                  <button type="button" className={styles.row} onClick={() => onOpenLift(lift.id)}>
                    {content}
                  </button>
                ) : (
                  <a className={styles.row} href={cabinetRoutes.objectLift(objectId, lift.id)}>
                    {content}
                  </a>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </>
  );
}

export function LiftStatusBadge({ stopped }: { stopped: boolean }) {
  return stopped ? (
    <Badge tone="danger" dot>
      Стоит
    </Badge>
  ) : (
    <Badge tone="success" dot>
      В работе
    </Badge>
  );
}
