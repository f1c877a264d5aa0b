// The journal lists' filter row: period, building (where there are several) and search, then the
// chips that name what the list is narrowed to.
import {
  formatFilterPeriod,
  parseFilterPeriod,
  periodChips,
  periodOptions,
  type JournalPeriod,
} from '../../../core/journals';
import { Select, TextField } from '../../../core/ui';
import type { ObjectRecord } from './registry';
import { objectLabel } from './useRegistry';
import styles from './journalList.module.css';

const allObjects = '__all__';

export interface JournalFiltersProps {
  period: JournalPeriod;
  today: Date;
  objects: readonly ObjectRecord[];
  objectId: string | null;
  search: string;
  /** The query keys to change; a new period or building also closes the open row. */
  onChange(change: Record<string, string | null>): void;
}

export function JournalFilters({ period, today, objects, objectId, search, onChange }: JournalFiltersProps) {
  const chosenObject = objectId ? objects.find((o) => String(o.id) === objectId) : undefined;
  const chips = periodChips(period, chosenObject ? objectLabel(chosenObject) : null, today);
  return (
    <>
      <div className={styles.toolbar}>
        <Select
          label="Период"
          options={periodOptions(period, today)}
          value={period.month === null ? String(period.year) : `${period.year}-${period.month}`}
          onValueChange={(value) =>
            onChange({ filterPeriod: formatFilterPeriod(parseFilterPeriod(value, today), today), id: null })
          }
        />
        {objects.length > 1 && (
          <Select
            label="Объект"
            options={[
              { value: allObjects, label: 'Все объекты' },
              ...objects.map((o) => ({ value: String(o.id), label: objectLabel(o) })),
            ]}
            value={objectId ?? allObjects}
            onValueChange={(value) => onChange({ object: value === allObjects ? null : value, id: null })}
          />
        )}
        <TextField label="Поиск" value={search} onChange={(e) => onChange({ q: e.target.value || null })} />
      </div>
      {chips.length > 0 && (
        <div className={styles.chips}>
          {chips.map((chip) => (
            <span key={chip} className={styles.chip}>
              {chip}
            </span>
          ))}
        </div>
      )}
    </>
  );
}
