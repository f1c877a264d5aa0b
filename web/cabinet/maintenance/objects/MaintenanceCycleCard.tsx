// The lift's maintenance cycle: since when, by which rule, the yearly maintenance month, the mechanic.
import { useState } from 'react';
import { monthNominative } from '../../../core/dates';
import { Skeleton } from '../../../core/ui';
import { recordDateLabel } from '../../../core/ui/dateLabels';
import { liftSignals, type RegimeSignal } from '../shared/liftSignals';
import { maintenanceErrorText } from '../shared/maintenanceErrorText';
import { useLoad } from '../shared/useLoad';
import styles from './registry.module.css';

const sourceLabels: Record<RegimeSignal['source'], string> = {
  fleet: 'по фонду',
  house: 'по дому',
  lift: 'свой',
};
const originLabels = { contract: 'по договору', commissioning: 'по вводу' } as const;

/** The yearly maintenance falls in the month before the anchor month. */
export function yearlyMonth(anchorDate: string | null): string | null {
  const month = anchorDate ? Number.parseInt(anchorDate.slice(5, 7), 10) : NaN;
  if (!(month >= 1 && month <= 12)) return null;
  return monthNominative[(month + 10) % 12];
}

export interface MaintenanceCycleCardProps {
  liftId: string;
  mechanic: string | undefined;
  canPlan: boolean;
  /** The regime entry once read: the card's "Следующее ТО" prefers its date. */
  onRegime?(regime: RegimeSignal | null): void;
}

export function MaintenanceCycleCard({ liftId, mechanic, canPlan, onRegime }: MaintenanceCycleCardProps) {
  const sources = liftSignals();
  const regime = useLoad(
    liftId,
    async (signal) => {
      const entry = await sources.regime(liftId, signal);
      onRegime?.(entry);
      return { entry };
    },
    'Не удалось загрузить',
  );
  const [notice, setNotice] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  if (regime.loading && !regime.data) {
    return (
      <section className={styles.card} aria-label="Обслуживание" aria-busy="true">
        <h3 className={styles.sectionTitle}>Обслуживание</h3>
        <dl className={styles.facts}>
          {['Обслуживание с', 'Цикл ТО', 'Годовое ТО'].map((label) => (
            <div key={label} className={styles.fact}>
              <dt>{label}</dt>
              <dd>
                <Skeleton shape="text" className={styles.shimmer} />
              </dd>
            </div>
          ))}
        </dl>
      </section>
    );
  }
  const entry = regime.data?.entry ?? null;
  // A lift without a regime entry has no block, once the plan can answer; before that the cycle reads as not set.
  if (!entry && sources.planConnected) return null;

  const change = async (date: string) => {
    if (!entry || !date || date === entry.anchorDate) return;
    setSaving(true);
    setNotice(null);
    try {
      const result = await sources.applyAnchorDate(liftId, date, entry.dayRule ?? { avoidWeekend: true });
      if (result.assets === 0) setNotice('Дата не изменена');
      else regime.reload();
    } catch (failure) {
      setNotice(maintenanceErrorText(failure, 'Не удалось изменить дату'));
    } finally {
      setSaving(false);
    }
  };

  const anchor = entry?.anchorDate ?? null;
  const origin = entry?.cycleOrigin ? originLabels[entry.cycleOrigin] : null;
  return (
    <section className={styles.card} aria-label="Обслуживание">
      <h3 className={styles.sectionTitle}>Обслуживание</h3>
      <dl className={styles.facts}>
        <div className={styles.fact}>
          <dt>Обслуживание с</dt>
          <dd>
            {entry && canPlan ? (
              <input
                type="date"
                aria-label="Обслуживание с"
                value={anchor ?? ''}
                disabled={saving}
                onChange={(event) => void change(event.target.value)}
              />
            ) : anchor ? (
              recordDateLabel(anchor)
            ) : (
              'Не задан'
            )}
            {anchor && origin ? ` ${origin}` : ''}
          </dd>
        </div>
        <div className={styles.fact}>
          <dt>Правило цикла</dt>
          <dd>{entry ? sourceLabels[entry.source] : 'Не задан'}</dd>
        </div>
        <div className={styles.fact}>
          <dt>Годовое ТО</dt>
          <dd>{yearlyMonth(anchor) ?? 'Не задан'}</dd>
        </div>
        <div className={styles.fact}>
          <dt>Механик</dt>
          <dd>{mechanic === undefined ? <Skeleton shape="text" className={styles.shimmer} /> : mechanic}</dd>
        </div>
      </dl>
      {notice && (
        <p className={styles.muted} role="status">
          {notice}
        </p>
      )}
    </section>
  );
}
