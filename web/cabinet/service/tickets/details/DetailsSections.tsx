// The parts of the details that only show the ticket: header, people, track, description, incident
// times, summary, repair, report and photos, the facts and the history.
import { useState, type ReactNode } from 'react';
import { fileUrl } from '../../../../core/api';
import { Badge, Button, ImageViewer } from '../../../../core/ui';
import { momentLabel, relativeTimeLabel } from '../../../../core/ui/dateLabels';
import type { Ticket } from '../ticketRecord';
import {
  displayStage,
  displayStageTones,
  kindTone,
  progressTrack,
  sourceCardLabel,
  sourceDetailsLabel,
  statusLabel,
  ticketTypeLabel,
  timelineLook,
  timelineTitle,
} from '../vocabulary';
import { badgeTones } from '../workspace/TicketCard';
import { lastRepairLines } from './report';
import {
  downtimeText,
  historyOf,
  incidentLabels,
  liftLine,
  mediaKey,
  mediaKind,
  summaryLines,
} from './detailsRules';
import { useNow } from './useSectionData';
import styles from './details.module.css';

export function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className={styles.section} aria-label={title}>
      <h3>{title}</h3>
      {children}
    </section>
  );
}

export function DetailsHeader({ ticket }: { ticket: Ticket }) {
  const stage = displayStage(ticket);
  const lift = liftLine(ticket);
  return (
    <header className={styles.header}>
      <div className={styles.titleLine}>
        <h2 className={styles.number}>{ticket.shortId ? `№ ${ticket.shortId}` : 'Заявка'}</h2>
        <Badge tone={stage ? badgeTones[displayStageTones[stage]] : 'neutral'} dot>
          {statusLabel(ticket)}
        </Badge>
      </div>
      <p className={styles.object}>{ticket.objectName?.trim() || 'Объект не указан'}</p>
      <p className={styles.liftLine}>
        <span>{lift ?? 'Лифт не указан'}</span>
        <Badge tone={kindTone(ticket.ticketType) === 'danger' ? 'danger' : 'neutral'}>
          {ticket.ticketType ? ticketTypeLabel(ticket.ticketType) : 'Заявка'}
        </Badge>
      </p>
      <dl className={styles.people}>
        <div>
          <dt>Исполнитель</dt>
          <dd>{ticket.assignedMechanicName?.trim() || 'Не назначен'}</dd>
        </div>
        <div>
          <dt>Создатель</dt>
          <dd>{sourceCardLabel(ticket)}</dd>
        </div>
      </dl>
    </header>
  );
}

export function ProgressTrack({ ticket }: { ticket: Ticket }) {
  const steps = progressTrack(ticket);
  if (!steps) return null;
  return (
    <ol className={styles.track} aria-label="Ход заявки">
      {steps.map((step) => (
        <li
          key={step.label}
          className={styles.step}
          data-done={step.done ? '' : undefined}
          data-current={step.current ? '' : undefined}
          aria-current={step.current ? 'step' : undefined}
        >
          <span>{step.label}</span>
          {step.time && <span>{step.time}</span>}
        </li>
      ))}
    </ol>
  );
}

export function DescriptionSection({ ticket }: { ticket: Ticket }) {
  const text = ticket.description.trim();
  return (
    <Section title="Описание">
      <p className={styles.text}>{text || 'Описания нет.'}</p>
      {ticket.source === 'call_transcription' && !ticket.sourceRecordingId && (
        <p className={styles.muted}>Создана из звонка</p>
      )}
    </Section>
  );
}

/** Stop and start times of an incident with the downtime running above them. */
export function IncidentSection({ ticket, onSetTime }: { ticket: Ticket; onSetTime: (() => void) | null }) {
  const labels = incidentLabels(ticket.ticketType);
  const running = Boolean(labels && ticket.eventTime && !ticket.resolutionTime);
  const now = useNow(30_000, running);
  if (!labels) return null;
  const downtime = downtimeText(ticket, now);
  const time = (value: string | null | undefined) =>
    value ? (
      momentLabel(value, new Date(now))
    ) : onSetTime ? (
      <Button variant="link" onClick={onSetTime}>
        Указать время
      </Button>
    ) : (
      'Не указано'
    );
  return (
    <Section title="Время инцидента">
      {downtime && (
        <p className={styles.downtime} data-running={running ? '' : undefined}>
          {downtime}
        </p>
      )}
      <dl className={styles.fields}>
        <dt>{labels.start}</dt>
        <dd>{time(ticket.eventTime)}</dd>
        <dt>{labels.end}</dt>
        <dd>{time(ticket.resolutionTime)}</dd>
      </dl>
    </Section>
  );
}

export function SummarySection({ ticket }: { ticket: Ticket }) {
  const lines = summaryLines(ticket);
  if (!lines) return null;
  return (
    <Section title="Итог">
      <dl className={styles.fields}>
        {lines.map((line) => (
          <div key={line.label} className={styles.row}>
            <dt>{line.label}</dt>
            <dd>{line.total ? <strong>{line.value}</strong> : line.value}</dd>
          </div>
        ))}
      </dl>
    </Section>
  );
}

export function RepairSection({ ticket }: { ticket: Ticket }) {
  const lines = lastRepairLines(ticket.completionReport);
  if (lines.length === 0) return null;
  return (
    <Section title="Ремонт">
      <ul className={styles.plainList}>
        {lines.map((line, index) => (
          <li key={index}>{line}</li>
        ))}
      </ul>
    </Section>
  );
}

const fileName = (key: string) => {
  const last = key.split('/').pop() || key;
  try {
    return decodeURIComponent(last);
  } catch {
    return last;
  }
};

/** Stored files: photos open in the viewer, videos play in place, the rest are links. */
export function MediaList({ references, label }: { references: readonly string[]; label: string }) {
  const [shown, setShown] = useState<number | null>(null);
  // Keys tried as photos that did not load as one; they become links.
  const [notImages, setNotImages] = useState<ReadonlySet<string>>(() => new Set());
  const keys = [...new Set(references.map(mediaKey).filter((key): key is string => key !== null))];
  if (keys.length === 0) return null;
  const kindOf = (key: string) => (notImages.has(key) ? 'file' : mediaKind(key));
  const images = keys
    .filter((key) => kindOf(key) === 'image')
    .map((key, index) => ({ key, src: fileUrl(key) ?? '', alt: `${label} ${index + 1}` }));
  return (
    <>
      <div className={styles.media}>
        {images.map((image, index) => (
          <button
            key={image.key}
            type="button"
            className={styles.thumb}
            aria-label={`Открыть: ${image.alt}`}
            onClick={() => setShown(index)}
          >
            <img
              src={image.src}
              alt={image.alt}
              loading="lazy"
              onError={() => setNotImages((set) => new Set(set).add(image.key))}
            />
          </button>
        ))}
        {keys
          .filter((key) => kindOf(key) !== 'image')
          .map((key) =>
            kindOf(key) === 'video' ? (
              <video key={key} className={styles.video} src={fileUrl(key)} controls preload="metadata" />
            ) : (
              <a key={key} href={fileUrl(key)} target="_blank" rel="noreferrer noopener">
                {fileName(key)}
              </a>
            ),
          )}
      </div>
      <ImageViewer
        images={images.map(({ src, alt }) => ({ src, alt }))}
        index={shown}
        onIndexChange={setShown}
        title={label}
      />
    </>
  );
}

export function ReportSection({ ticket, children }: { ticket: Ticket; children?: ReactNode }) {
  const done = ticket.status === 'completed' || ticket.status === 'archived';
  const text = ticket.completionReport?.trim() ?? '';
  const hasMedia = ticket.completionReportMediaUrls.some((ref) => mediaKey(ref) !== null);
  if (!text && !hasMedia && !children) return null;
  return (
    <Section title={done ? 'Работы выполнены' : 'Отчет о работе'}>
      {text && <p className={styles.text}>{text}</p>}
      <MediaList references={ticket.completionReportMediaUrls} label="Вложение отчета" />
      {children}
    </Section>
  );
}

export function PhotosSection({ ticket }: { ticket: Ticket }) {
  if (!ticket.photos.some((ref) => mediaKey(ref) !== null)) return null;
  return (
    <Section title="Фотографии">
      <MediaList references={ticket.photos} label="Фото" />
    </Section>
  );
}

export function InfoDisclosure({ ticket }: { ticket: Ticket }) {
  const source = sourceDetailsLabel(ticket.source);
  const rows: [string, string][] = [['Создана', momentLabel(ticket.createdAt)]];
  if (ticket.enRouteEtaAt) rows.push(['Ожидается', momentLabel(ticket.enRouteEtaAt)]);
  if (source) rows.push(['Источник', source]);
  if (ticket.updatedAt) rows.push(['Обновлена', momentLabel(ticket.updatedAt)]);
  if (ticket.evacuatedAt) rows.push(['Эвакуация', momentLabel(ticket.evacuatedAt)]);
  return (
    <details className={styles.disclosure}>
      <summary>Сведения</summary>
      <dl className={styles.fields}>
        {rows.map(([label, value]) => (
          <div key={label} className={styles.row}>
            <dt>{label}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
    </details>
  );
}

export function HistoryDisclosure({ ticket }: { ticket: Ticket }) {
  const now = useNow(60_000);
  const events = historyOf(ticket);
  return (
    <details className={styles.disclosure} open>
      <summary>История</summary>
      {events.length === 0 ? (
        <p className={styles.muted}>В истории пока нет событий.</p>
      ) : (
        <ol className={styles.timeline} aria-label="История">
          {events.map((event, index) => {
            const actor = typeof event.actor === 'string' && event.actor.trim() ? event.actor.trim() : null;
            return (
              <li
                key={event.id || index}
                className={styles.event}
                data-success={timelineLook(event.type).success ? '' : undefined}
              >
                <span>{timelineTitle(event)}</span>
                <span title={momentLabel(event.timestamp, new Date(now))}>
                  {[relativeTimeLabel(event.timestamp, new Date(now)), actor].filter(Boolean).join(' · ')}
                </span>
              </li>
            );
          })}
        </ol>
      )}
    </details>
  );
}
