// The parts of the details that read beyond the ticket: materials, the road and the source call.
import { fileUrl } from '../../../../core/api';
import { momentLabel } from '../../../../core/ui/dateLabels';
import type { Ticket } from '../ticketRecord';
import { detailsApi } from './detailsApi';
import { materialLines, mediaKey, quantityText, roadInfo } from './detailsRules';
import { Section } from './DetailsSections';
import { useNow, useSectionData } from './useSectionData';
import { useTripRoad } from './useTripRoad';
import styles from './details.module.css';

/** What was written off for the ticket; nothing at all when there is none or it cannot be read. */
export function MaterialsSection({ ticket, allowed }: { ticket: Ticket; allowed: boolean }) {
  const shown = allowed && ticket.status !== 'new' && ticket.status !== 'proposed';
  const { data } = useSectionData(shown ? `materials:${ticket.id}` : null, async (signal) => {
    const { transactions, items } = await detailsApi.writeOffs(ticket.id, signal);
    return materialLines(transactions, items);
  });
  if (!data || data.length === 0) return null;
  return (
    <Section title="Материалы">
      <ul className={styles.plainList}>
        {data.map((line) => (
          <li key={line.itemId} className={styles.material}>
            <span>{line.name}</span>
            <span>{[quantityText(line.quantity), line.unit].filter(Boolean).join(' ')}</span>
            <span>{line.at ? momentLabel(line.at) : ''}</span>
          </li>
        ))}
      </ul>
    </Section>
  );
}

const distanceText = (metres: number) =>
  metres < 1000 ? `${Math.round(metres)} м` : `${quantityText(Math.round(metres / 100) / 10)} км`;

/** Departure, time on the way and arrival; while on the way, the technician's last known position. */
export function RoadSection({ ticket }: { ticket: Ticket }) {
  const enRoute = ticket.status === 'in_progress' && ticket.fieldStage === 'enRoute';
  const now = useNow(1_000, enRoute);
  const { road, point } = useTripRoad(ticket.id, enRoute);
  const info = roadInfo(ticket, now);
  if (!info) return null;
  return (
    <Section title="Дорога">
      <dl className={styles.fields}>
        <dt>Выехал</dt>
        <dd>{momentLabel(info.departedAt)}</dd>
        <dt>В дороге</dt>
        <dd>{info.span}</dd>
        <dt>На месте</dt>
        <dd>{info.arrivedAt ? momentLabel(info.arrivedAt) : 'в пути'}</dd>
      </dl>
      {enRoute && point && (
        <p className={styles.muted} data-testid="trip-position">
          {[
            `Позиция ${point.lat.toFixed(5)}, ${point.lng.toFixed(5)} в ${momentLabel(point.at)}`,
            point.distanceM !== undefined ? `до объекта ${distanceText(point.distanceM)}` : null,
            point.etaMinutes !== undefined ? `около ${point.etaMinutes} мин` : null,
          ]
            .filter(Boolean)
            .join(' · ')}
        </p>
      )}
      {road?.trackingStopped === 'timeout' && (
        <p className={styles.muted}>Отслеживание остановлено через 4 ч</p>
      )}
    </Section>
  );
}

/** The call the ticket was made from: its name, time and a player. */
export function RecordingSection({ ticket }: { ticket: Ticket }) {
  const id = ticket.sourceRecordingId;
  const { data } = useSectionData(id ? `recording:${id}` : null, (signal) =>
    detailsApi.recording(id!, signal),
  );
  if (!id) return null;
  const key = mediaKey(data?.fileKey);
  return (
    <Section title="Запись звонка">
      <p className={styles.text}>{data?.filename?.trim() || 'Запись звонка'}</p>
      {data?.uploadedAt && <p className={styles.muted}>{momentLabel(data.uploadedAt)}</p>}
      {key && <audio className={styles.player} controls preload="none" src={fileUrl(key)} />}
    </Section>
  );
}
