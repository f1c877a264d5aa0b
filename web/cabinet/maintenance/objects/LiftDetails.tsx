// One lift: stop alert, state and passport, its maintenance cycle and resident page, tickets, the
// maintenance journal and inspections. A full page or embedded in a detail pane.
import { useState } from 'react';
import { useBreadcrumbs, usePageRouter, usePageTitle, useTabLocation } from '../../../core/cabinet';
import { cabinetRoutes } from '../../routes';
import { Button, buttonClassName, ErrorState, Skeleton, Tabs } from '../../../core/ui';
import { dateLabel, momentLabel, recordDateLabel } from '../../../core/ui/dateLabels';
import {
  isOpenTicket,
  liftSignals,
  openStopTicket,
  ticketTypeLabel,
  type RegimeSignal,
} from '../shared/liftSignals';
import { liftExtraRegNumber, liftKindLabel, liftPrimaryNumber, liftTitle } from '../shared/liftValues';
import type { LiftRecord, ObjectRecord } from '../shared/registry';
import { lastObjectsListUrl } from './catalogRows';
import { LiftDialog } from './LiftDialog';
import { MaintenanceCycleCard } from './MaintenanceCycleCard';
import { DetailsSkeleton, LiftStatusBadge, objectHeading } from './ObjectDetails';
import { objectsApi } from './objectsApi';
import { ResidentPageCard } from './ResidentPageCard';
import { sortNewestFirst, TicketRows } from './TicketRows';
import { useLiftTickets } from './useLiftTickets';
import { useLoad } from '../shared/useLoad';
import { useRights } from '../shared/useRights';
import styles from './registry.module.css';

export type LiftTab = 'passport' | 'tickets' | 'journal' | 'inspections';

/** The tab of the address: none is the passport; an unknown value shows the tickets. */
export function liftTabOf(value: string | null, canInspections: boolean): LiftTab {
  if (value === null || value === '' || value === 'passport') return 'passport';
  if (value === 'journal') return 'journal';
  if (value === 'inspections' && canInspections) return 'inspections';
  return 'tickets';
}

export interface LiftDetailsProps {
  objectId: string;
  liftId: string;
  embedded?: boolean;
  /** The saved lift, for the list that embeds the card. */
  onLiftSaved?(lift: LiftRecord): void;
}

interface LiftData {
  object: ObjectRecord;
  lift: LiftRecord | null;
}

const yearMs = 365 * 24 * 60 * 60 * 1000;

export function LiftDetails(props: LiftDetailsProps) {
  return props.embedded ? <LiftDetailsIn {...props} tab={null} /> : <LiftCardFromAddress {...props} />;
}

/** The full page keeps the tab in the address. */
function LiftCardFromAddress(props: LiftDetailsProps) {
  const { query } = useTabLocation();
  const router = usePageRouter();
  const address = (tab: LiftTab) => {
    const base = cabinetRoutes.objectLift(props.objectId, props.liftId);
    return tab === 'passport' ? base : `${base}&tab=${tab}`;
  };
  return (
    <LiftDetailsIn {...props} tab={query.get('tab')} onTabChange={(tab) => router.replace(address(tab))} />
  );
}

function LiftDetailsIn({
  objectId,
  liftId,
  embedded = false,
  onLiftSaved,
  tab: addressTab,
  onTabChange,
}: LiftDetailsProps & { tab: string | null; onTabChange?(tab: LiftTab): void }) {
  const can = useRights();
  const sources = liftSignals();
  const [memoryTab, setMemoryTab] = useState<LiftTab>('passport');
  const tab = embedded ? memoryTab : liftTabOf(addressTab, can('inspection.view'));
  const setTab = (next: LiftTab) => (embedded ? setMemoryTab(next) : onTabChange?.(next));

  const load = useLoad<LiftData>(
    `${objectId}/${liftId}`,
    async (signal) => {
      const [object, lift] = await Promise.all([
        objectsApi.get(objectId, signal),
        objectsApi.lift(objectId, liftId, signal),
      ]);
      return { object, lift };
    },
    'Не удалось загрузить лифт.',
  );
  const records = useLoad(
    liftId,
    (signal) => sources.maintenanceRecords(liftId, signal),
    'Не удалось загрузить журнал ТО.',
  );
  const mechanic = useLoad(
    objectId,
    async (signal) =>
      (await objectsApi.pinnedMechanics([objectId], signal))[0]?.mechanic?.name ?? 'Не закреплен',
    'Не удалось загрузить',
  );
  const allTickets = useLiftTickets();
  const [regime, setRegime] = useState<RegimeSignal | null | undefined>(undefined);
  const [editing, setEditing] = useState(false);
  // "Within the last year" counts from when the card opened.
  const [now] = useState(() => Date.now());

  const lift = load.data?.lift ?? null;
  const object = load.data?.object ?? null;
  const title = lift ? liftTitle(lift) : null;
  const meta = embedded ? null : (
    <LiftPageMeta objectId={objectId} objectTitle={object ? objectHeading(object) : null} liftTitle={title} />
  );

  if (load.error && !load.data)
    return (
      <>
        {meta}
        <ErrorState message={load.error} onRetry={load.reload} />
      </>
    );
  if (!load.data || !object)
    return (
      <>
        {meta}
        <DetailsSkeleton />
      </>
    );
  if (!lift)
    return (
      <>
        {meta}
        <ErrorState message="Лифт не найден." onRetry={load.reload} />
      </>
    );

  const tickets = allTickets.filter((t) => String(t.liftId ?? '') === String(lift.id));
  const stop = openStopTicket(lift.id, allTickets);
  const openCount = tickets.filter(isOpenTicket).length;
  const yearCount = tickets.filter((t) => now - Date.parse(t.createdAt) <= yearMs).length;
  const sortedTickets = [
    ...sortNewestFirst(tickets.filter(isOpenTicket)),
    ...sortNewestFirst(tickets.filter((t) => !isOpenTicket(t))),
  ];
  const primary = liftPrimaryNumber(lift);
  const extra = liftExtraRegNumber(lift);
  const objectTitle = objectHeading(object);
  const line = [
    objectTitle,
    lift.modelName && lift.modelName.trim() !== title ? lift.modelName.trim() : '',
    lift.kind ? liftKindLabel(lift.kind) : '',
    lift.entrance ? `Подъезд ${lift.entrance}` : '',
  ]
    .filter(Boolean)
    .join(' · ');
  const nextService = regime?.nextDate ?? lift.nextServiceDate;
  const Heading = embedded ? 'h2' : 'h1';
  const cardUrl = cabinetRoutes.objectLift(objectId, lift.id);
  const journalReturn = `${cardUrl}&tab=journal`;
  const inspectionsReturn = `${cardUrl}&tab=inspections`;
  const recordsCount =
    records.error && !records.data
      ? 'Не удалось загрузить'
      : records.data
        ? String(records.data.length)
        : undefined;

  return (
    <div className={styles.page} data-testid="lift-details">
      {meta}
      <header className={styles.headings}>
        <Heading className={embedded ? styles.embeddedTitle : styles.title}>{title}</Heading>
        <p className={styles.subtitle}>{line}</p>
        <div className={styles.meta}>
          <LiftStatusBadge stopped={stop !== null} />
          {primary && <span>Зав. № {primary}</span>}
        </div>
      </header>
      {stop && (
        <div className={styles.alert} role="alert">
          <p>
            <strong>Лифт стоит с {momentLabel(stop.eventTime || stop.createdAt)}</strong>
          </p>
          <p>{[ticketTypeLabel(stop), stop.mechanicName].filter(Boolean).join(' · ')}</p>
          <p>Заявка № {stop.shortId}</p>
        </div>
      )}

      <Tabs
        label="Разделы лифта"
        value={tab}
        onValueChange={(value) => setTab(value as LiftTab)}
        items={[
          { value: 'passport', label: 'Обзор' },
          { value: 'tickets', label: 'Заявки', count: tickets.length },
          { value: 'journal', label: 'ТО' },
          ...(can('inspection.view') ? [{ value: 'inspections', label: 'Осмотры' }] : []),
        ]}
      />

      {tab === 'passport' && (
        <section className={styles.cards} aria-label="Обзор">
          <div className={styles.card}>
            <h3 className={styles.sectionTitle}>Состояние</h3>
            <dl className={styles.facts}>
              <Fact label="Следующее ТО" value={nextService ? dateLabel(nextService) : 'Не запланировано'} />
              <Fact label="Открытых заявок" value={String(openCount)} />
              <Fact label="Заявок за год" value={String(yearCount)} />
              <Fact label="Записей ТО" value={recordsCount} />
            </dl>
          </div>
          <div className={styles.card}>
            <h3 className={styles.sectionTitle}>Паспорт</h3>
            <dl className={styles.facts}>
              <Fact label="Модель" value={lift.modelName?.trim() || '—'} />
              <Fact label="Вид" value={liftKindLabel(lift.kind)} />
              <Fact label="Зав. номер" value={lift.factoryNumber?.trim() || '—'} />
              {extra && <Fact label="Рег. номер" value={extra} />}
              {lift.entrance && <Fact label="Подъезд" value={lift.entrance} />}
              <Fact label="Остановок" value={lift.stopsCount > 0 ? String(lift.stopsCount) : '—'} />
              <Fact label="Грузоподъемность" value={lift.capacity > 0 ? `${lift.capacity} кг` : '—'} />
            </dl>
          </div>
          <MaintenanceCycleCard
            liftId={lift.id}
            mechanic={mechanic.loading ? undefined : (mechanic.data ?? mechanic.error ?? 'Не закреплен')}
            canPlan={can('maintenance.plan')}
            onRegime={setRegime}
          />
          <ResidentPageCard liftId={lift.id} canChange={can('objects.create')} />
        </section>
      )}
      {tab === 'tickets' && (
        <section className={styles.panel} aria-label="Заявки">
          <h3 className={styles.sectionTitle}>Заявки · {tickets.length}</h3>
          <TicketRows tickets={sortedTickets} empty="Заявок по лифту нет." />
        </section>
      )}
      {tab === 'journal' && (
        <section className={styles.panel} aria-label="ТО">
          {records.error && !records.data ? (
            <ErrorState message="Не удалось загрузить журнал ТО." onRetry={records.reload} />
          ) : !records.data ? (
            <Skeleton lines={3} />
          ) : (
            <>
              <h3 className={styles.sectionTitle}>Журнал ТО · {records.data.length}</h3>
              {records.data.length === 0 ? (
                <p className={styles.muted}>Записей ТО по лифту нет.</p>
              ) : (
                <ul className={styles.list}>
                  {[...records.data]
                    .sort((a, b) => b.date.localeCompare(a.date))
                    .map((record) => (
                      <li key={record.id}>
                        <a
                          className={styles.row}
                          href={cabinetRoutes.maintenanceRecord(
                            record.id,
                            lift.id,
                            record.date,
                            journalReturn,
                          )}
                        >
                          <span className={styles.rowMain}>
                            <span className={styles.rowTitle}>
                              {recordDateLabel(record.date)} · {record.workTypeLabel || record.workType}
                            </span>
                            <span className={styles.rowText}>
                              {record.description || record.report || 'Без описания'}
                            </span>
                            {record.performerName && (
                              <span className={styles.rowText}>{record.performerName}</span>
                            )}
                          </span>
                        </a>
                      </li>
                    ))}
                </ul>
              )}
            </>
          )}
        </section>
      )}
      {tab === 'inspections' && <Inspections liftId={lift.id} returnTo={inspectionsReturn} />}

      <footer className={styles.footer}>
        {stop ? (
          <a className={buttonClassName({ variant: 'secondary' })} href={cabinetRoutes.ticket(stop.id)}>
            Открыть заявку № {stop.shortId}
          </a>
        ) : embedded ? (
          <a className={buttonClassName({ variant: 'secondary' })} href={cardUrl}>
            Открыть лифт
          </a>
        ) : (
          <a className={buttonClassName({ variant: 'secondary' })} href={cabinetRoutes.object(objectId)}>
            К объекту
          </a>
        )}
        {embedded && stop && (
          <a className={buttonClassName({ variant: 'secondary' })} href={cardUrl}>
            Открыть страницу лифта
          </a>
        )}
        {can('objects.lift.update') && (
          <Button variant="secondary" onClick={() => setEditing(true)}>
            Изменить лифт
          </Button>
        )}
        {can('objects.create') && (
          <a className={buttonClassName({ variant: 'secondary' })} href="/cabinet/admin/qr-codes/">
            QR-код лифта
          </a>
        )}
      </footer>
      {editing && (
        <LiftDialog
          objectId={objectId}
          lift={lift}
          onClose={() => setEditing(false)}
          onSaved={(saved) => {
            setEditing(false);
            load.setData((data) => (data ? { ...data, lift: saved } : data));
            onLiftSaved?.(saved);
          }}
        />
      )}
    </div>
  );
}

function Fact({ label, value }: { label: string; value: string | undefined }) {
  return (
    <div className={styles.fact}>
      <dt>{label}</dt>
      <dd>{value === undefined ? <Skeleton shape="text" className={styles.shimmer} /> : value}</dd>
    </div>
  );
}

function LiftPageMeta({
  objectId,
  objectTitle,
  liftTitle: title,
}: {
  objectId: string;
  objectTitle: string | null;
  liftTitle: string | null;
}) {
  usePageTitle(objectTitle && title ? `${title} — ${objectTitle} — Кабинет` : undefined);
  useBreadcrumbs([
    { label: 'Объекты', href: lastObjectsListUrl() },
    { label: objectTitle ?? 'Объект', href: cabinetRoutes.object(objectId) },
    { label: title ?? 'Лифт' },
  ]);
  return null;
}

function Inspections({ liftId, returnTo }: { liftId: string; returnTo: string }) {
  const sources = liftSignals();
  const list = useLoad(
    liftId,
    (signal) => sources.inspections(liftId, signal),
    'Не удалось загрузить осмотры. Повторите.',
  );
  const when = (i: { inspectedAt?: string | null; plannedDate?: string | null }) =>
    i.inspectedAt || i.plannedDate || '';
  return (
    <section className={styles.panel} aria-label="Осмотры">
      <h3 className={styles.sectionTitle}>Осмотры</h3>
      {list.error && !list.data ? (
        <ErrorState message="Не удалось загрузить осмотры. Повторите." onRetry={list.reload} />
      ) : !list.data ? (
        <Skeleton lines={3} />
      ) : list.data.length === 0 ? (
        <p className={styles.muted}>Осмотров по лифту нет.</p>
      ) : (
        <ul className={styles.list}>
          {[...list.data]
            .sort((a, b) => when(b).localeCompare(when(a)))
            .map((inspection) => (
              <li key={inspection.id}>
                <a
                  className={styles.row}
                  href={`${cabinetRoutes.inspectionEntry(inspection.id)}&returnTo=${encodeURIComponent(returnTo)}`}
                >
                  <span className={styles.rowMain}>
                    <span className={styles.rowTitle}>{recordDateLabel(when(inspection))}</span>
                    <span className={styles.rowText}>
                      {inspection.result ||
                        (inspection.status === 'planned'
                          ? 'Запланирован'
                          : inspection.status === 'void'
                            ? 'Аннулирован'
                            : 'Замечаний нет')}
                    </span>
                    {inspection.inspectorName && (
                      <span className={styles.rowText}>{inspection.inspectorName}</span>
                    )}
                  </span>
                </a>
              </li>
            ))}
        </ul>
      )}
    </section>
  );
}
