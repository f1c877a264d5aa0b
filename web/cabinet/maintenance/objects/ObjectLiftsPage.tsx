// The lifts of one object: status tabs, search, the order, editing, deleting and adding lifts,
// and the chosen lift beside the table.
import { useState } from 'react';
import {
  PageHeaderActions,
  useBreadcrumbs,
  usePageRouter,
  usePageTitle,
  useTabLocation,
} from '../../../core/cabinet';
import { cabinetRoutes } from '../../routes';
import {
  Button,
  ConfirmDialog,
  cx,
  EmptyState,
  ErrorState,
  IconButton,
  IconChevronDown,
  IconChevronUp,
  IconPlus,
  IconSearch,
  IconSettings,
  IconTrash,
  Skeleton,
  Tabs,
  TextField,
  toast,
} from '../../../core/ui';
import { countLabel, pluralForm } from '../../../core/ui/plural';
import { openStopTicket } from '../shared/liftSignals';
import {
  liftExtraRegNumber,
  liftKindLabel,
  liftPrimaryNumber,
  liftTitle,
  searchLifts,
  withSavedLifts,
} from '../shared/liftValues';
import type { LiftRecord, ObjectRecord } from '../shared/registry';
import { liftWords, stopWords } from '../shared/words';
import { BulkLiftsDialog } from './BulkLiftsDialog';
import { LiftDetails } from './LiftDetails';
import { LiftDialog } from './LiftDialog';
import { LiftStatusBadge, objectHeading } from './ObjectDetails';
import { objectsApi } from './objectsApi';
import { useLiftTickets } from './useLiftTickets';
import { errorText, useLoad } from '../shared/useLoad';
import { useLiveReload } from '../shared/useLiveReload';
import { useRights } from '../shared/useRights';
import pageStyles from './ObjectsCatalogPage.module.css';
import styles from './registry.module.css';

type LiftView = 'all' | 'working' | 'stopped';

interface PageData {
  object: ObjectRecord;
  lifts: LiftRecord[];
}

const toastDuration = 4500;
const skeletonRows = 6;

export default function ObjectLiftsPage() {
  const { query } = useTabLocation();
  const objectId = query.get('id') ?? '';
  const selectedLift = query.get('lift');
  const router = usePageRouter();
  const can = useRights();
  const tickets = useLiftTickets();
  const load = useLoad<PageData>(
    objectId || null,
    async (signal) => {
      const [object, lifts] = await Promise.all([
        objectsApi.get(objectId, signal),
        objectsApi.lifts(objectId, signal),
      ]);
      return { object, lifts };
    },
    'Не удалось загрузить объект.',
  );
  useLiveReload(['objects', 'lifts'], load.reload);
  const [view, setView] = useState<LiftView>('all');
  const [search, setSearch] = useState('');
  const [moving, setMoving] = useState(false);
  const [dialog, setDialog] = useState<{ kind: 'lift'; lift: LiftRecord | null } | { kind: 'bulk' } | null>(
    null,
  );
  const [deleting, setDeleting] = useState<LiftRecord | null>(null);

  const heading = load.data ? objectHeading(load.data.object) : null;
  usePageTitle(heading ? `Лифты — ${heading} — Кабинет` : undefined);
  useBreadcrumbs([
    { label: 'Объекты', href: cabinetRoutes.objects() },
    { label: heading ?? 'Объект', href: objectId ? cabinetRoutes.object(objectId) : undefined },
    { label: 'Лифты' },
  ]);

  const lifts = load.data?.lifts ?? [];
  const stopped = (lift: LiftRecord) => openStopTicket(lift.id, tickets) !== null;
  const stoppedCount = lifts.filter(stopped).length;
  const byView = lifts.filter((lift) =>
    view === 'all' ? true : view === 'stopped' ? stopped(lift) : !stopped(lift),
  );
  const shown = searchLifts(byView, search);
  const filtered = view !== 'all' || search.trim() !== '';
  const mayReorder = can('objects.lift.update');

  const setLifts = (update: (lifts: LiftRecord[]) => LiftRecord[]) =>
    load.setData((data) => (data ? { ...data, lifts: update(data.lifts) } : data));
  const selectLift = (liftId: string | null) =>
    router.push(
      `${cabinetRoutes.objectLifts(objectId)}${liftId ? `&lift=${encodeURIComponent(liftId)}` : ''}`,
    );
  const notify = (text: string, tone: 'success' | 'danger') =>
    toast.show({ text, tone, duration: toastDuration });

  const move = async (lift: LiftRecord, delta: -1 | 1) => {
    const before = lifts;
    const index = before.findIndex((l) => l.id === lift.id);
    const other = index + delta;
    if (index < 0 || other < 0 || other >= before.length) return;
    const next = [...before];
    [next[index], next[other]] = [next[other], next[index]];
    setLifts(() => next);
    setMoving(true);
    try {
      await objectsApi.reorderLifts(
        objectId,
        next.map((l) => String(l.id)),
      );
    } catch (failure) {
      setLifts(() => before);
      notify(errorText(failure, 'Не удалось сохранить порядок лифтов.'), 'danger');
    } finally {
      setMoving(false);
    }
  };

  const remove = async (lift: LiftRecord) => {
    try {
      await objectsApi.deleteLift(String(lift.id));
    } catch (failure) {
      notify(errorText(failure, 'Не удалось удалить лифт.'), 'danger');
      return;
    }
    setLifts((all) => all.filter((l) => l.id !== lift.id));
    if (selectedLift === String(lift.id)) selectLift(null);
    notify('Лифт удален.', 'success');
  };

  if (!objectId) return <ErrorState message="Объект не найден." />;

  return (
    <div className={cx(pageStyles.layout, selectedLift && pageStyles.withDetail)}>
      {can('objects.lift.create') && (
        <PageHeaderActions>
          <Button size="s" variant="secondary" onClick={() => setDialog({ kind: 'bulk' })}>
            Несколько
          </Button>
          <Button
            size="s"
            icon={<IconPlus size={16} />}
            onClick={() => setDialog({ kind: 'lift', lift: null })}
          >
            Добавить лифт
          </Button>
        </PageHeaderActions>
      )}
      <section className={pageStyles.listPane} aria-label="Лифты">
        {heading && <h1 className={styles.title}>{heading}</h1>}
        <div className={styles.toolbar}>
          <TextField
            className={styles.search}
            label="Поиск лифтов"
            labelHidden
            type="search"
            placeholder="Расположение, модель или номер…"
            value={search}
            onChange={(event) => setSearch(event.target.value)}
            leftSlot={<IconSearch size={18} />}
          />
          <Tabs
            label="Состояние лифтов"
            variant="segmented"
            value={view}
            onValueChange={(value) => setView(value as LiftView)}
            items={[
              { value: 'all', label: 'Все', count: load.data ? lifts.length : undefined },
              {
                value: 'working',
                label: 'В работе',
                count: load.data ? lifts.length - stoppedCount : undefined,
              },
              { value: 'stopped', label: 'Стоят', count: load.data ? stoppedCount : undefined },
            ]}
          />
        </div>
        <p className={styles.status} role="status" aria-live="polite">
          {!load.data
            ? ''
            : filtered
              ? `Найдено ${shown.length} из ${lifts.length}`
              : countLabel(lifts.length, liftWords)}
        </p>
        {load.error && !load.data ? (
          <ErrorState message={load.error} onRetry={load.reload} />
        ) : !load.data ? (
          <div className={pageStyles.skeleton} aria-busy="true">
            {Array.from({ length: skeletonRows }, (_, i) => (
              <Skeleton key={i} height={56} />
            ))}
          </div>
        ) : shown.length === 0 ? (
          <EmptyState
            title={filtered ? 'Лифты не найдены. Измените запрос или фильтр.' : 'Лифтов пока нет'}
          />
        ) : (
          <table className={pageStyles.table} aria-label="Лифты объекта">
            <thead>
              <tr>
                <th scope="col">Лифт</th>
                <th scope="col">Паспорт</th>
                <th scope="col">Порядок</th>
                <th scope="col">Действия</th>
              </tr>
            </thead>
            <tbody>
              {shown.map((lift) => {
                const position = lifts.findIndex((l) => l.id === lift.id);
                const primary = liftPrimaryNumber(lift);
                const extra = liftExtraRegNumber(lift);
                const title = liftTitle(lift);
                const sizes = [
                  lift.stopsCount > 0 ? `${lift.stopsCount} ${pluralForm(lift.stopsCount, stopWords)}` : '',
                  lift.capacity > 0 ? `${lift.capacity} кг` : '',
                ].filter(Boolean);
                return (
                  <tr
                    key={lift.id}
                    className={cx(String(lift.id) === selectedLift && pageStyles.selected)}
                    data-testid="lift-row"
                  >
                    <td>
                      <div className={styles.rowMain}>
                        <button
                          type="button"
                          className={pageStyles.titleButton}
                          onClick={() => selectLift(String(lift.id))}
                        >
                          {title}
                        </button>
                        <span className={styles.rowText}>
                          {[
                            lift.entrance ? `Подъезд ${lift.entrance}` : '',
                            lift.kind ? liftKindLabel(lift.kind) : '',
                          ]
                            .filter(Boolean)
                            .join(' · ')}
                        </span>
                        <span>
                          <LiftStatusBadge stopped={stopped(lift)} />
                        </span>
                      </div>
                    </td>
                    <td>
                      <div className={styles.rowMain}>
                        <span className={styles.rowTitle}>
                          {lift.modelName?.trim() || 'Модель не указана'}
                        </span>
                        <span className={styles.rowText}>{primary ? `Зав. № ${primary}` : 'Не указан'}</span>
                        {extra && <span className={styles.rowText}>Рег. № {extra}</span>}
                        {sizes.length > 0 && <span className={styles.rowText}>{sizes.join(' · ')}</span>}
                      </div>
                    </td>
                    <td>
                      {mayReorder ? (
                        <span className={styles.meta}>
                          <IconButton
                            size="s"
                            label="Переместить выше"
                            icon={<IconChevronUp size={16} />}
                            disabled={moving || position === 0}
                            onClick={() => void move(lift, -1)}
                          />
                          <IconButton
                            size="s"
                            label="Переместить ниже"
                            icon={<IconChevronDown size={16} />}
                            disabled={moving || position === lifts.length - 1}
                            onClick={() => void move(lift, 1)}
                          />
                        </span>
                      ) : (
                        <span className={styles.rowText}>{position + 1}</span>
                      )}
                    </td>
                    <td>
                      <span className={styles.meta}>
                        {can('objects.lift.update') && (
                          <IconButton
                            size="s"
                            label="Редактировать лифт"
                            icon={<IconSettings size={16} />}
                            onClick={() => setDialog({ kind: 'lift', lift })}
                          />
                        )}
                        {can('objects.lift.delete') && (
                          <IconButton
                            size="s"
                            label="Удалить лифт"
                            icon={<IconTrash size={16} />}
                            onClick={() => setDeleting(lift)}
                          />
                        )}
                      </span>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
      </section>
      {selectedLift && (
        <div className={pageStyles.detailPane} role="region" aria-label="Подробности">
          <LiftDetails
            key={selectedLift}
            objectId={objectId}
            liftId={selectedLift}
            embedded
            onLiftSaved={(saved) => setLifts((all) => all.map((l) => (l.id === saved.id ? saved : l)))}
          />
        </div>
      )}
      {dialog?.kind === 'lift' && (
        <LiftDialog
          objectId={objectId}
          lift={dialog.lift}
          onClose={() => setDialog(null)}
          onSaved={(saved, created) => {
            setDialog(null);
            setLifts((all) => withSavedLifts(all, [saved]));
            notify(created ? 'Лифт добавлен.' : 'Лифт сохранен.', 'success');
          }}
        />
      )}
      {dialog?.kind === 'bulk' && (
        <BulkLiftsDialog
          objectId={objectId}
          onClose={() => setDialog(null)}
          onAdded={(added) => {
            setDialog(null);
            setLifts((all) => withSavedLifts(all, added));
            notify(`Добавлено лифтов: ${added.length}.`, 'success');
          }}
        />
      )}
      <ConfirmDialog
        open={deleting !== null}
        onOpenChange={(open) => !open && setDeleting(null)}
        title={deleting ? `Удалить «${liftTitle(deleting)}»?` : ''}
        confirmLabel="Удалить"
        tone="danger"
        onConfirm={async () => {
          if (deleting) await remove(deleting);
          setDeleting(null);
        }}
      />
    </div>
  );
}
