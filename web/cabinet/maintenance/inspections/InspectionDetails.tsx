// One inspection record: its state, dates, result, remedy note, photos and history, with its actions.
import { useState, type ReactNode } from 'react';
import { fileUrl } from '../../../core/api';
import { Badge, Button, EmptyState, ErrorState, ImageViewer, Skeleton } from '../../../core/ui';
import { momentLabel, recordDateLabel } from '../../../core/ui/dateLabels';
import type { InspectionRecord } from '../shared/inspectionRecords';
import { inspectionsApi } from '../shared/inspectionsApi';
import { useLoad } from '../shared/useLoad';
import { InspectionCompleteDialog } from './InspectionCompleteDialog';
import { useInspectionRights } from './inspectionRights';
import { RemedyDialog } from './RemedyDialog';
import { VoidDialog } from './VoidDialog';
import styles from '../shared/journalList.module.css';

type Open = 'complete' | 'void' | 'remedy' | null;

export function badgeOf(record: InspectionRecord): string {
  if (record.status === 'void') return 'Аннулирован';
  if (record.status === 'done') return record.hasDefects ? 'Есть замечания' : 'Замечаний нет';
  return 'Запланирован';
}

/** Voided after it went into a printed document. */
export function voidedAfterExport(record: InspectionRecord): boolean {
  return Boolean(record.voidedAt && record.exportedAt && record.voidedAt > record.exportedAt);
}

export function InspectionDetails({
  id,
  onChanged,
  onMissing,
  onLoaded,
}: {
  id: string;
  onChanged?(): void;
  onMissing?: ReactNode;
  onLoaded?(record: InspectionRecord | null): void;
}) {
  const rights = useInspectionRights();
  const [open, setOpen] = useState<Open>(null);
  const [photo, setPhoto] = useState<number | null>(null);
  const load = useLoad(
    `inspection:${id}`,
    async (signal) => {
      const [record] = await inspectionsApi.byIds([id], signal);
      onLoaded?.(record ?? null);
      return record ?? null;
    },
    'Не удалось загрузить запись осмотра',
  );
  const changed = () => {
    load.reload();
    onChanged?.();
  };
  if (load.error && !load.data) return <ErrorState message={load.error} onRetry={load.reload} />;
  if (load.loading && !load.data) return <Skeleton lines={6} />;
  const record = load.data;
  if (!record)
    return (
      <EmptyState
        title="Запись осмотра не найдена"
        text="Запись недоступна по этой ссылке."
        action={onMissing}
      />
    );

  const done = record.status === 'done';
  const title = record.registrationNumber
    ? `Лифт №${record.registrationNumber}`
    : record.liftName || 'Лифт не указан';
  const history = [
    { label: 'Запланирован', at: record.plannedDate, who: record.inspectorName },
    ...(record.inspectedAt ? [{ label: 'Проведен', at: record.inspectedAt, who: record.signedByName }] : []),
    ...(record.voidedAt ? [{ label: 'Аннулирован', at: record.voidedAt, who: record.voidedByName }] : []),
  ];
  return (
    <article className={styles.fields} aria-label="Запись осмотра">
      <div className={styles.chips}>
        <Badge tone={record.status === 'void' ? 'neutral' : record.hasDefects ? 'danger' : 'success'}>
          {badgeOf(record)}
        </Badge>
        <span>{recordDateLabel(record.inspectedAt || record.plannedDate)}</span>
      </div>
      <h2 className={styles.title}>{title}</h2>
      <p className={styles.muted}>{record.objectAddress || 'Объект не указан'}</p>
      <div className={styles.chips}>
        {record.hasDefects && <span className={styles.chip}>Есть замечания</span>}
        {record.maintenanceId && <span className={styles.chip}>Связан с ТО</span>}
      </div>
      <dl className={styles.dl}>
        <dt>Исполнитель</dt>
        <dd>{record.inspectorName || 'Не назначен'}</dd>
        <dt>Закрыл</dt>
        <dd>{record.signedByName || 'Не подписан'}</dd>
      </dl>
      <div className={styles.actions}>
        {record.status === 'planned' && rights.complete && (
          <Button size="s" onClick={() => setOpen('complete')}>
            Выполнено
          </Button>
        )}
        {rights.remedy(record) && (
          <Button size="s" variant="secondary" onClick={() => setOpen('remedy')}>
            Отметить устранение
          </Button>
        )}
        {done && rights.void && (
          <Button size="s" variant="danger" onClick={() => setOpen('void')}>
            Аннулировать
          </Button>
        )}
      </div>
      {record.status === 'void' && (
        <section className={styles.section}>
          <h3 className={styles.sectionTitle}>Аннулирование</h3>
          <p className={styles.defects}>{record.voidReason}</p>
          {voidedAfterExport(record) && (
            <p className={styles.muted}>Строка аннулирована после выдачи документа</p>
          )}
        </section>
      )}
      <section className={styles.section}>
        <h3 className={styles.sectionTitle}>Сроки</h3>
        <dl className={styles.dl}>
          <dt>План</dt>
          <dd>{recordDateLabel(record.plannedDate)}</dd>
          <dt>Факт</dt>
          <dd>{record.inspectedAt ? momentLabel(record.inspectedAt) : 'Не проведен'}</dd>
          <dt>Создано</dt>
          <dd>{record.signedAt ? momentLabel(record.signedAt) : '—'}</dd>
          <dt>Вошла в документ</dt>
          <dd>{record.exportedAt ? momentLabel(record.exportedAt) : 'Еще не печаталась'}</dd>
          {record.transcribedAt && (
            <>
              <dt>Перенос</dt>
              <dd>{`из архива${record.paperNumber ? `, № по книге ${record.paperNumber}` : ''}`}</dd>
            </>
          )}
          <dt>Рег. №</dt>
          <dd>{record.registrationNumber || '—'}</dd>
        </dl>
      </section>
      {record.status !== 'planned' && (
        <section className={styles.section}>
          <h3 className={styles.sectionTitle}>Результат</h3>
          <p className={record.hasDefects ? styles.defects : undefined}>{record.result || 'Замечаний нет'}</p>
        </section>
      )}
      {record.remedyNote && (
        <section className={styles.section}>
          <h3 className={styles.sectionTitle}>Отметка об устранении</h3>
          <p>{record.remedyNote}</p>
        </section>
      )}
      {(record.photos?.length ?? 0) > 0 && (
        <section className={styles.section}>
          <h3 className={styles.sectionTitle}>Фото</h3>
          <div className={styles.photos} role="group" aria-label="Фото осмотра">
            {(record.photos ?? []).map((key, i) => (
              <button
                key={key}
                type="button"
                className={styles.photo}
                aria-label={`Открыть фото ${i + 1}`}
                onClick={() => setPhoto(i)}
              >
                <img src={fileUrl(key) ?? ''} alt="" loading="lazy" />
              </button>
            ))}
          </div>
        </section>
      )}
      <section className={styles.section}>
        <h3 className={styles.sectionTitle}>История</h3>
        <ul className={styles.list}>
          {history.map((event) => (
            <li key={event.label}>
              {event.label} · {momentLabel(event.at)}
              {event.who ? ` · ${event.who}` : ''}
            </li>
          ))}
        </ul>
      </section>
      {open === 'complete' && (
        <InspectionCompleteDialog
          targets={[{ kind: 'record', key: record.id, id: record.id }]}
          onClose={() => setOpen(null)}
          onChanged={changed}
        />
      )}
      <ImageViewer
        images={(record.photos ?? []).map((key, i) => ({ src: fileUrl(key) ?? '', alt: `Фото ${i + 1}` }))}
        index={photo}
        onIndexChange={setPhoto}
        title="Фото осмотра"
      />
      {open === 'void' && <VoidDialog id={record.id} onClose={() => setOpen(null)} onChanged={changed} />}
      {open === 'remedy' && <RemedyDialog id={record.id} onClose={() => setOpen(null)} onChanged={changed} />}
    </article>
  );
}
