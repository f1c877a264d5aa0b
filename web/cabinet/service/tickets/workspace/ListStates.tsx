// What a list section shows around its cards: placeholders while loading, the stale notice, the
// search with its filters, and the not-found state.
import { format } from 'date-fns/format';
import { memo, useCallback, useMemo } from 'react';
import { Button, EmptyState, IconSearch, Select, Skeleton, TextField } from '../../../../core/ui';
import type { Ticket } from '../ticketRecord';
import { filterFieldLabels, filterOptions, type FilterField, type Filters } from './listModel';
import styles from './workspace.module.css';

export const staleListText = 'Не удалось обновить список.';

export function SkeletonCards({ count }: { count: number }) {
  return (
    <div className={styles.skeletons} role="status" aria-busy="true">
      <span className={styles.skeletonLabel}>Загрузка заявок…</span>
      {Array.from({ length: count }, (_, index) => (
        <div key={index} className={styles.skeletonCard} data-testid="ticket-skeleton">
          <Skeleton shape="text" width="30%" />
          <Skeleton shape="text" width="60%" />
          <Skeleton lines={2} />
        </div>
      ))}
    </div>
  );
}

/** A list is shown but its last refresh failed. */
export function StaleNotice({
  text = staleListText,
  at,
  onRetry,
}: {
  text?: string;
  at: number | null;
  onRetry(): void;
}) {
  return (
    <div role="status" className={styles.stale}>
      <span>{text}</span>
      {at !== null && <span> Показаны данные на {format(at, 'HH:mm')}.</span>}
      <Button variant="link" size="s" onClick={onRetry}>
        Повторить
      </Button>
    </div>
  );
}

const allValue = '*';

export function SearchBar({
  tickets,
  fields,
  query,
  filters,
  onQuery,
  onFilters,
}: {
  /** The section's tickets, before the search: the filters offer their values. */
  tickets: readonly Ticket[];
  fields: readonly FilterField[];
  query: string;
  filters: Filters;
  onQuery(query: string): void;
  onFilters(change: (filters: Filters) => Filters): void;
}) {
  const choose = useCallback(
    (field: FilterField, value: string | undefined) =>
      onFilters((current) => ({ ...current, [field]: value })),
    [onFilters],
  );
  return (
    <div className={styles.searchBar}>
      <TextField
        label="Поиск заявок"
        labelHidden
        type="search"
        placeholder="Номер, объект, лифт, механик, описание"
        value={query}
        onChange={(event) => onQuery(event.target.value)}
        leftSlot={<IconSearch size={18} />}
        className={styles.search}
      />
      {fields.map((field) => (
        <FilterSelect key={field} field={field} tickets={tickets} value={filters[field]} onChoose={choose} />
      ))}
    </div>
  );
}

// Memoised: a keystroke in the search leaves the filters as they were.
const FilterSelect = memo(function FilterSelect({
  field,
  tickets,
  value,
  onChoose,
}: {
  field: FilterField;
  tickets: readonly Ticket[];
  value: string | undefined;
  onChoose(field: FilterField, value: string | undefined): void;
}) {
  const counted = useMemo(() => filterOptions(tickets, field), [tickets, field]);
  // A chosen value no ticket has any more stays offered, so it can be seen and cleared.
  const options =
    value && !counted.some((o) => o.value === value) ? [{ value, count: 0 }, ...counted] : counted;
  return (
    <Select
      label={filterFieldLabels[field]}
      labelHidden
      className={styles.filter}
      value={value ?? allValue}
      onValueChange={(next) => onChoose(field, next === allValue ? undefined : next)}
      options={[
        { value: allValue, label: `${filterFieldLabels[field]}: все` },
        ...options.map((o) => ({ value: o.value, label: `${o.value} (${o.count})` })),
      ]}
    />
  );
});

export function NotFound({ onClear }: { onClear(): void }) {
  return (
    <EmptyState
      icon={<IconSearch size={24} />}
      title="Заявки не найдены"
      text="Измените запрос или фильтры."
      action={
        <Button variant="secondary" onClick={onClear}>
          Сбросить поиск и фильтры
        </Button>
      }
    />
  );
}
