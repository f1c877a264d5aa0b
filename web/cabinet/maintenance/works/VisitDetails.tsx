// "Детали выезда": the visit's lifts and the records the period already holds for them, with its actions.
import { useState } from 'react';
import { fileUrl } from '../../../core/api';
import { withQuery } from '../../../core/cabinet';
import { Badge, Button, ErrorState, ImageViewer, Skeleton } from '../../../core/ui';
import { momentLabel } from '../../../core/ui/dateLabels';
import { compactWeekdayDay, firstDayOf, lastDayOf } from '../../../core/dates';
import { inspectionsApi } from '../shared/inspectionsApi';
import type { InspectionRecord } from '../shared/inspectionRecords';
import { workTypeLabel } from '../shared/maintenanceKinds';
import { maintenanceRecordsApi } from '../shared/maintenanceRecordsApi';
import { useLoad } from '../shared/useLoad';
import type { VisitRow } from '../shared/visitRow';
import { LiftProgress, statusTone } from './VisitCard';
import type { WorkRights } from './useWorkRights';
import {
  isVideo,
  placeLine,
  typeLine,
  visitCategory,
  visitDescription,
  visitInspections,
  visitRecords,
  visitStatusText,
} from './visitRules';
import styles from './works.module.css';

const recordsFailedText = 'Не удалось загрузить записи выезда. Повторите.';

interface Entry {
  key: string;
  title: string;
  href: string;
  text: string;
  signedAt: string | null;
  media: string[];
}

export function VisitDetails({
  row,
  period,
  today,
  rights,
  returnTo,
  onClose,
  onComplete,
  onMove,
}: {
  row: VisitRow;
  period: string;
  today: string;
  rights: WorkRights;
  returnTo: string;
  onClose(): void;
  onComplete(): void;
  onMove(): void;
}) {
  const category = visitCategory(row, today);
  const records = useLoad(
    `records:${row.objectId}:${period}:${row.doneLifts}`,
    (signal) => maintenanceRecordsApi.list({ month: period, byPeriod: true, objectId: row.objectId }, signal),
    recordsFailedText,
  );
  const inspections = useLoad(
    rights.inspections ? `inspections:${row.objectId}:${period}:${row.doneLifts}` : null,
    (signal) =>
      inspectionsApi.list(
        { from: firstDayOf(period), to: lastDayOf(period), objectId: row.objectId, byPeriod: true },
        signal,
      ),
    recordsFailedText,
  );
  const [viewer, setViewer] = useState<{ images: string[]; index: number } | null>(null);

  const liftLabel = (liftId: string) =>
    row.lifts.find((lift) => lift.assetId === String(liftId))?.label ?? 'Лифт';
  const mine = visitRecords(row, period, records.data ?? []);
  const entries: Entry[] = [
    ...mine.map((record) => ({
      key: `m:${record.id}`,
      title: `${workTypeLabel(record.workType)} · ${liftLabel(record.liftId)}`,
      href: withQuery('/cabinet/work/maintenance/view/', {
        id: record.id,
        liftId: record.liftId,
        date: record.date,
        returnTo,
      }),
      text: record.report?.trim() || 'Результат не указан',
      signedAt: record.signedAt ?? null,
      media: record.reportMediaUrls ?? [],
    })),
    ...visitInspections(row, period, inspections.data ?? [], mine).map((inspection: InspectionRecord) => ({
      key: `i:${inspection.id}`,
      title: `Осмотр · ${liftLabel(inspection.liftId)}`,
      href: withQuery('/cabinet/work/inspections/view/', { id: inspection.id, returnTo }),
      text: inspection.result?.trim() || 'Результат не указан',
      signedAt: inspection.signedAt ?? null,
      media: inspection.photos ?? [],
    })),
  ];

  const failed = Boolean(records.error || inspections.error);
  const loading = !records.data || (rights.inspections && !inspections.data);
  const canComplete =
    rights.complete && row.state !== 'done' && (!row.hasInspection || rights.completeInspection);
  const own = rights.me !== '' && row.mechanicId === rights.me;
  const canMove =
    (rights.plan || (rights.moveOwn && own)) &&
    row.date.slice(0, 7) === today.slice(0, 7) &&
    category === 'planned';

  const recordsBlock = () => {
    if (failed)
      return (
        <ErrorState
          message={recordsFailedText}
          onRetry={() => {
            records.reload();
            inspections.reload();
          }}
        />
      );
    if (loading) return <Skeleton lines={3} />;
    if (entries.length === 0)
      return (
        <p className={styles.muted}>
          {row.state === 'done' ? 'Записи за период не найдены.' : 'Записи появятся после выполнения работ.'}
        </p>
      );
    return (
      <ul className={styles.entries}>
        {entries.map((entry) => (
          <li key={entry.key} className={styles.entry}>
            <div className={styles.entryHead}>
              <b>{entry.title}</b>
              <a href={entry.href}>Открыть запись</a>
            </div>
            <p className={styles.text}>{entry.text}</p>
            {entry.signedAt && <p className={styles.muted}>Выполнено: {momentLabel(entry.signedAt)}</p>}
            {entry.media.length > 0 && (
              <MediaList keys={entry.media} onImage={(images, index) => setViewer({ images, index })} />
            )}
          </li>
        ))}
      </ul>
    );
  };

  return (
    <article className={styles.details}>
      <div className={styles.entryHead}>
        <h2 className={styles.subtitle}>Детали выезда</h2>
        <Button variant="ghost" size="s" onClick={onClose}>
          Закрыть
        </Button>
      </div>
      <div className={styles.chips}>
        <span>{compactWeekdayDay(row.date)}</span>
        <Badge tone={statusTone(row, today)}>{visitStatusText(row, today)}</Badge>
      </div>
      <h3 className={styles.cardTitle}>{row.title}</h3>
      <p className={styles.muted}>{[placeLine(row), typeLine(row)].filter(Boolean).join(' · ')}</p>
      <dl className={styles.facts}>
        <div>
          <dt>Исполнитель</dt>
          <dd>{row.visit.mechanicName?.trim() || 'Не назначен'}</dd>
        </div>
        <div>
          <dt>План</dt>
          <dd>{row.shifted ? 'Перенесен' : 'По регламенту'}</dd>
        </div>
      </dl>
      <LiftProgress row={row} labelled />
      <section>
        <h4 className={styles.sectionTitle}>Описание</h4>
        <p className={styles.text}>{visitDescription(row)}</p>
      </section>
      <section>
        <h4 className={styles.sectionTitle}>Лифты</h4>
        <ul className={styles.entries} aria-label="Лифты выезда">
          {row.lifts.map((lift) => (
            <li key={lift.assetId} className={styles.liftLine}>
              <span>{lift.label}</span>
              <span className={styles.muted}>{lift.worksLabel}</span>
              <span>
                {lift.done
                  ? 'Выполнено'
                  : lift.works.some((w) => w.done)
                    ? 'Частично выполнено'
                    : 'Запланировано'}
              </span>
            </li>
          ))}
        </ul>
      </section>
      <section aria-label="Записи по лифтам за период">
        <h4 className={styles.sectionTitle}>Записи по лифтам за период</h4>
        {recordsBlock()}
      </section>
      {(canComplete || canMove) && (
        <div className={styles.actions}>
          {canComplete && <Button onClick={onComplete}>Выполнено</Button>}
          {canMove && (
            <Button variant="secondary" onClick={onMove}>
              Перенести выезд
            </Button>
          )}
        </div>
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

/** Report media: images open the viewer, videos and other files a new tab. */
export function MediaList({
  keys,
  onImage,
}: {
  keys: readonly string[];
  onImage(images: string[], index: number): void;
}) {
  const images = keys.filter((key) => !isVideo(key) && isImageName(key));
  return (
    <ul className={styles.media} aria-label="Медиа отчета">
      {keys.map((key) => {
        const imageIndex = images.indexOf(key);
        return (
          <li key={key}>
            {imageIndex >= 0 ? (
              <button type="button" className={styles.thumb} onClick={() => onImage(images, imageIndex)}>
                <img src={fileUrl(key)} alt="Фото отчета" loading="lazy" />
              </button>
            ) : (
              <a href={fileUrl(key)} target="_blank" rel="noreferrer" className={styles.fileLink}>
                {isVideo(key) ? 'Видео' : 'Файл'}
              </a>
            )}
          </li>
        );
      })}
    </ul>
  );
}

/** Keys without a known file kind are taken for photos: the report's camera uploads are images. */
function isImageName(key: string): boolean {
  const name = key.split(/[?#]/)[0];
  return !/\.[a-z0-9]{2,5}$/i.test(name) || /\.(jpe?g|png|gif|webp|heic|heif|bmp|avif)$/i.test(name);
}
