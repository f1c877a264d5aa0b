// One maintenance record (or a planned work without a record yet): its dates, report and media,
// materials, the previous work of its kind, its history; reporting, completing and editing it.
// Embeddable: changes are reported through `onChanged`, address changes through `onAddress`.
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { fileUrl, newRequestKey } from '../../../core/api';
import { withQuery } from '../../../core/cabinet';
import {
  Badge,
  Button,
  ConfirmDialog,
  EmptyState,
  ErrorState,
  ImageViewer,
  Skeleton,
  toast,
} from '../../../core/ui';
import { momentLabel, recordDateLabel } from '../../../core/ui/dateLabels';
import { firstDayOf, lastDayOf } from '../../../core/dates';
import { inspectionErrorText, noRemarks } from '../shared/inspectionRecords';
import { inspectionsApi } from '../shared/inspectionsApi';
import { maintenanceApi } from '../shared/maintenanceApi';
import { maintenanceErrorText } from '../shared/maintenanceErrorText';
import { periodHeading, workTypeLabel } from '../shared/maintenanceKinds';
import { maintenanceRecordsApi } from '../shared/maintenanceRecordsApi';
import { ShiftOrSkipDialog } from '../shared/ShiftOrSkipDialog';
import { isPlanOccurrenceId, parsePlanOccurrenceId, type MaintenanceRecord } from '../shared/planRecords';
import { useLiveReload } from '../shared/useLiveReload';
import { useLoad } from '../shared/useLoad';
import { useRegistry } from '../shared/useRegistry';
import { findRecord } from './recordLookup';
import { RecordEditDialog } from './RecordEditDialog';
import {
  cadenceOf,
  creatorFallback,
  materialsOf,
  mayReport,
  previousRecord,
  recordHistory,
  recordNumber,
  timeTrack,
} from './recordRules';
import { ReportComposer } from './ReportComposer';
import { useAttachments } from './useAttachments';
import { useWorkRights } from './useWorkRights';
import { MediaList } from './VisitDetails';
import { recordPeriod } from './visitRules';
import styles from './works.module.css';

export const recordPath = '/cabinet/work/maintenance/view/';

export interface RecordAddress {
  id: string;
  liftId: string | null;
  date: string | null;
}

type InspectionTarget =
  { kind: 'record'; id: string } | { kind: 'occurrence'; assetId: string; period: string };

/** The lift's open inspection of the record's month: a planned row, else the plan's occurrence. */
async function inspectionTarget(
  record: MaintenanceRecord,
  objectId: string | null,
): Promise<InspectionTarget | null> {
  const period = recordPeriod(record);
  try {
    const rows = await inspectionsApi.list({
      from: firstDayOf(period),
      to: lastDayOf(period),
      objectId,
      byPeriod: true,
    });
    const planned = rows
      .filter((r) => String(r.liftId) === String(record.liftId) && r.status === 'planned')
      .sort((a, b) => a.plannedDate.localeCompare(b.plannedDate))[0];
    if (planned) return { kind: 'record', id: planned.id };
  } catch {
    // The offer is a convenience; without an answer there is nothing to offer.
  }
  try {
    const { occurrences } = await maintenanceApi.schedule({
      period,
      produces: 'inspection',
      objectId: objectId ?? undefined,
    });
    const open = occurrences.find(
      (o) =>
        String(o.assetId) === String(record.liftId) &&
        o.produces === 'inspection' &&
        !(o as { done?: boolean }).done,
    );
    if (open) return { kind: 'occurrence', assetId: String(record.liftId), period };
  } catch {
    // As above.
  }
  return null;
}

export function MaintenanceRecordView({
  id,
  liftId,
  date,
  returnTo,
  onAddress,
  onChanged,
  onLoaded,
  missingAction,
}: {
  id: string;
  liftId: string | null;
  date: string | null;
  /** Where links to other records come back to. */
  returnTo?: string;
  onAddress(address: RecordAddress): void;
  onChanged?(record: MaintenanceRecord): void;
  onLoaded?(record: MaintenanceRecord | null): void;
  missingAction?: ReactNode;
}) {
  const rights = useWorkRights();
  const load = useLoad(
    `record:${id}:${liftId ?? ''}:${date ?? ''}`,
    (signal) => findRecord(id, liftId, date, signal),
    'Не удалось загрузить запись ТО',
  );
  const registry = useRegistry();
  useLiveReload(['maintenance_records'], load.reload);
  const record = load.data?.record ?? null;
  const virtual = record ? isPlanOccurrenceId(record.id) : false;
  const materials = useLoad(
    record && !virtual && rights.warehouse ? `materials:${record.id}` : null,
    async (signal) => {
      try {
        const [transactions, items] = await Promise.all([
          maintenanceRecordsApi.warehouseTransactions(record!.id, signal),
          maintenanceRecordsApi.warehouseItems(signal),
        ]);
        return materialsOf(transactions, items);
      } catch {
        return [];
      }
    },
    '',
  );

  const onLoadedRef = useRef(onLoaded);
  useEffect(() => {
    onLoadedRef.current = onLoaded;
  });
  useEffect(() => {
    if (!load.loading && !load.error) onLoadedRef.current?.(record);
  }, [record, load.loading, load.error]);
  // A planned work that was completed meanwhile is shown under its record's own address.
  useEffect(() => {
    if (record && record.id !== id && !isPlanOccurrenceId(record.id))
      onAddress({ id: record.id, liftId: record.liftId, date: record.date });
  }, [record, id, onAddress]);

  const [text, setText] = useState<string | null>(null);
  const attachments = useAttachments();
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const [asking, setAsking] = useState(false);
  const [follow, setFollow] = useState<{ target: InspectionTarget; recordId: string } | null>(null);
  const [editing, setEditing] = useState(false);
  const [shifting, setShifting] = useState(false);
  const [viewer, setViewer] = useState<{ images: string[]; index: number } | null>(null);
  // One key per planned work for the view's life: a resend after a lost answer is replayed.
  const completionKeys = useRef(new Map<string, string>());

  const lift = useMemo(
    () => registry.data?.lifts.find((l) => String(l.id) === String(record?.liftId)) ?? null,
    [registry.data, record?.liftId],
  );
  const objectId = lift?.objectId ?? load.data?.objectId ?? null;
  const object = registry.data?.objects.find((o) => String(o.id) === String(objectId)) ?? null;

  if (load.error && !load.data) return <ErrorState message={load.error} onRetry={load.reload} />;
  if (load.loading && !load.data) return <Skeleton lines={8} />;
  if (!record)
    return (
      <EmptyState
        title="Запись ТО не найдена"
        text="Запись недоступна по этой ссылке."
        action={missingAction}
      />
    );

  const label = workTypeLabel(record.workType);
  const completed = record.status === 'completed';
  const voided = record.status === 'voided' || Boolean(record.voidedAt);
  const canReport = mayReport(record, rights);
  // A planned work of the yearly cycle can be moved to another day or skipped for its month.
  const canShift = rights.plan && !completed && !voided && (virtual || cadenceOf(record.workType) !== null);
  const canEdit = rights.can('maintenance.update.any') && !virtual && !completed && !voided;
  const track = timeTrack(record, new Date());
  const number = recordNumber(record);
  const report = text ?? record.report ?? '';
  const previous = previousRecord(record, load.data?.liftRecords ?? []);

  const changed = (next: MaintenanceRecord) => {
    load.setData((data) => (data ? { ...data, record: next } : data));
    onChanged?.(next);
  };

  /** Saves the report; `complete` also closes the record. Returns the saved record. */
  const save = async (complete: boolean): Promise<MaintenanceRecord> => {
    let fresh: string[];
    try {
      fresh = await attachments.keys();
    } catch (failure) {
      throw failure instanceof Error ? failure : new Error('Не удалось сохранить отчет.');
    }
    const trimmed = report.trim();
    try {
      const occurrence = parsePlanOccurrenceId(record.id);
      if (occurrence) {
        let key = completionKeys.current.get(record.id);
        if (!key) completionKeys.current.set(record.id, (key = newRequestKey()));
        const made = await maintenanceRecordsApi.completeOccurrence(
          { ...occurrence, report: trimmed, ...(fresh.length ? { reportMediaUrls: fresh } : {}) },
          key,
        );
        if (!made) throw new Error('Запись ТО не создана.');
        attachments.clear();
        setText(null);
        onChanged?.(made);
        onAddress({ id: made.id, liftId: made.liftId, date: made.date });
        return made;
      }
      const saved = await maintenanceRecordsApi.save(record.id, {
        report: trimmed,
        ...(complete ? { status: 'completed' as const } : {}),
        ...(fresh.length ? { reportMediaUrls: [...(record.reportMediaUrls ?? []), ...fresh] } : {}),
      });
      attachments.clear();
      setText(null);
      const next =
        saved && typeof saved === 'object' && 'id' in saved
          ? { ...record, ...saved, id: String(saved.id) }
          : record;
      changed(next);
      return next;
    } catch (failure) {
      if (failure instanceof Error && failure.message === 'Запись ТО не создана.') throw failure;
      throw new Error(maintenanceErrorText(failure, 'Не удалось сохранить отчет.'));
    }
  };

  const sendReport = async () => {
    if (virtual) {
      setAsking(true);
      return;
    }
    setBusy(true);
    setProblem(null);
    try {
      await save(false);
      toast.show({ tone: 'success', text: 'Отчет сохранен' });
    } catch (failure) {
      setProblem(failure instanceof Error ? failure.message : 'Не удалось сохранить отчет.');
    } finally {
      setBusy(false);
    }
  };

  const complete = async () => {
    const done = await save(true);
    toast.show({ tone: 'success', text: 'ТО выполнено' });
    const target = await inspectionTarget(done, objectId);
    if (target) setFollow({ target, recordId: done.id });
  };

  const closeInspection = async () => {
    if (!follow) return;
    const outcome = {
      result: noRemarks,
      hasDefects: false,
      photos: [],
      inspectedAt: new Date().toISOString(),
      maintenanceId: follow.recordId,
    };
    try {
      if (follow.target.kind === 'record') await inspectionsApi.completeRecords([follow.target.id], outcome);
      else await inspectionsApi.completeOccurrence(follow.target.assetId, follow.target.period, outcome);
    } catch (failure) {
      throw new Error(inspectionErrorText(failure));
    }
    toast.show({ tone: 'success', text: 'Осмотр закрыт' });
    setFollow(null);
    onChanged?.(record);
  };

  const liftLine = [
    lift?.location?.trim(),
    lift?.registrationNumber ? `Лифт №${lift.registrationNumber}` : null,
  ]
    .filter(Boolean)
    .join(' · ');
  const history = recordHistory(record);
  const media = record.reportMediaUrls ?? [];

  return (
    <article className={styles.details} aria-label="Запись ТО">
      <div className={styles.track} data-tone={track.tone} data-testid="record-track">
        <div
          className={styles.trackFill}
          style={{ width: `${Math.round((track.progress ?? (completed ? 1 : 0)) * 100)}%` }}
        />
      </div>
      <div className={styles.chips}>
        {number && <span>{number}</span>}
        <span>{recordDateLabel(record.date)}</span>
        {voided && <Badge tone="neutral">Аннулирована</Badge>}
        {voided && record.voidReason && <span className={styles.muted}>{record.voidReason}</span>}
      </div>
      <h2 className={styles.subtitle}>{object?.title?.trim() || label}</h2>
      <p className={styles.muted}>{liftLine || record.liftName?.trim() || 'Лифт не указан'}</p>
      <div className={styles.chips}>
        <span className={styles.chip}>{label}</span>
      </div>
      <dl className={styles.facts}>
        <div>
          <dt>Создатель</dt>
          <dd>{record.creatorName?.trim() || creatorFallback(record)}</dd>
        </div>
        <div>
          <dt>Исполнитель</dt>
          <dd>{record.performerName?.trim() || 'Не назначен'}</dd>
        </div>
      </dl>
      {(canReport && !completed) || canEdit || canShift ? (
        <div className={styles.actions}>
          {canReport && !completed && <Button onClick={() => setAsking(true)}>Завершить</Button>}
          {canShift && (
            <Button variant="secondary" onClick={() => setShifting(true)}>
              Перенести
            </Button>
          )}
          {canEdit && (
            <Button variant="secondary" onClick={() => setEditing(true)}>
              Изменить
            </Button>
          )}
        </div>
      ) : null}
      <section className={styles.section}>
        <h3 className={styles.sectionTitle}>Сроки</h3>
        <dl className={styles.facts}>
          <div>
            <dt>Дата плана</dt>
            <dd>{recordDateLabel(record.date)}</dd>
          </div>
          <div>
            <dt>Месяц плана</dt>
            <dd>{periodHeading(recordPeriod(record))}</dd>
          </div>
          {completed && (
            <div>
              <dt>Выполнено</dt>
              <dd>{record.signedAt ? momentLabel(record.signedAt) : '—'}</dd>
            </div>
          )}
          <div>
            <dt>Создано</dt>
            <dd>{momentLabel(record.createdAt)}</dd>
          </div>
        </dl>
      </section>
      {record.description?.trim() && (
        <section className={styles.section}>
          <h3 className={styles.sectionTitle}>Замечания</h3>
          <p className={styles.text}>{record.description}</p>
        </section>
      )}
      {(record.report?.trim() || media.length > 0) && (
        <section className={styles.section}>
          <h3 className={styles.sectionTitle}>{completed ? 'Работы выполнены' : 'Отчет'}</h3>
          {record.report?.trim() && <p className={styles.text}>{record.report}</p>}
          {media.length > 0 && (
            <MediaList keys={media} onImage={(images, index) => setViewer({ images, index })} />
          )}
        </section>
      )}
      {/* A completed row is never rewritten: its report is only read. */}
      {canReport && !completed && (
        <ReportComposer
          text={report}
          onText={setText}
          attachments={attachments}
          busy={busy}
          sendLabel={virtual ? 'Отправить и завершить' : 'Сохранить отчет'}
          onSend={() => void sendReport()}
        />
      )}
      {problem && (
        <p role="alert" className={styles.problem}>
          {problem}
        </p>
      )}
      {(materials.data?.length ?? 0) > 0 && (
        <section className={styles.section}>
          <h3 className={styles.sectionTitle}>Материалы</h3>
          <ul className={styles.entries}>
            {materials.data!.map((line, i) => (
              <li key={i}>{line}</li>
            ))}
          </ul>
        </section>
      )}
      {previous && (
        <section className={styles.section}>
          <h3 className={styles.sectionTitle}>Предыдущее ТО</h3>
          <dl className={styles.facts}>
            <div>
              <dt>Выполнено</dt>
              <dd>{recordDateLabel(previous.signedAt || previous.date)}</dd>
            </div>
            <div>
              <dt>Исполнитель</dt>
              <dd>{previous.performerName?.trim() || 'Не назначен'}</dd>
            </div>
          </dl>
          <a
            href={withQuery(recordPath, {
              id: previous.id,
              liftId: previous.liftId,
              date: previous.date,
              returnTo,
            })}
          >
            Открыть запись
          </a>
        </section>
      )}
      <section className={styles.section}>
        <h3 className={styles.sectionTitle}>История</h3>
        <ul className={styles.entries}>
          {history.map((entry) => (
            <li key={entry.label}>
              <b>{entry.label}</b> · {entry.who} ·{' '}
              {entry.at.length === 10 ? recordDateLabel(entry.at) : momentLabel(entry.at)}
            </li>
          ))}
        </ul>
      </section>
      <ConfirmDialog
        open={asking}
        onOpenChange={setAsking}
        title="Завершить ТО?"
        description="Запись будет отмечена как выполненная."
        confirmLabel="Завершить"
        onConfirm={complete}
      />
      <ConfirmDialog
        open={follow !== null}
        onOpenChange={(open) => !open && setFollow(null)}
        title="Закрыть осмотр этого лифта тем же выездом"
        description="По ГОСТ осмотр проводится ежемесячно при проведении ТО"
        confirmLabel="Закрыть"
        onConfirm={closeInspection}
      />
      {editing && (
        <RecordEditDialog
          record={record}
          lifts={registry.data?.lifts ?? []}
          canAssign={rights.can('maintenance.assign')}
          onClose={() => setEditing(false)}
          onSaved={(next) => {
            changed(next);
            if (next.liftId !== record.liftId || next.date !== record.date)
              onAddress({ id: next.id, liftId: next.liftId, date: next.date });
          }}
        />
      )}
      {shifting && (
        <ShiftOrSkipDialog
          target={{
            assetId: String(record.liftId),
            period: recordPeriod(record),
            date: record.date,
            lift: liftLine || record.liftName?.trim() || 'Лифт',
            work: label,
          }}
          canAssign={rights.can('maintenance.assign')}
          onClose={() => setShifting(false)}
          onDone={() => {
            load.reload();
            onChanged?.(record);
          }}
        />
      )}
      {viewer && (
        <ImageViewer
          images={viewer.images.map((key, i) => ({ src: fileUrl(key) ?? '', alt: `Фото ${i + 1}` }))}
          index={viewer.index}
          onIndexChange={(index) => setViewer(index === null ? null : { ...viewer, index })}
        />
      )}
    </article>
  );
}
