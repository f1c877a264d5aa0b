// Who serves each house: the pinned mechanic, one house at a time or all unpinned ones at once.
import { useState } from 'react';
import { NetError } from '../../../core/api';
import { Button, IconSearch, InlineError, Select, TextField, toast } from '../../../core/ui';
import { countLabel, pluralForm } from '../../../core/ui/plural';
import { maintenanceApi, type PinnedObject } from '../shared/maintenanceApi';
import type { Mechanic } from '../shared/mechanics';
import type { RegimeEntry } from '../shared/planRecords';
import type { ObjectRecord } from '../shared/registry';
import { liftWords } from '../shared/words';
import styles from './plan.module.css';

export interface HouseRow {
  objectId: string;
  title: string;
  lifts: number;
  pinned: PinnedObject;
}

/** Objects that have lifts and an answer about their mechanic, in company order. */
export function houseRows(
  objects: readonly ObjectRecord[],
  entries: readonly RegimeEntry[],
  pinned: readonly PinnedObject[],
): HouseRow[] {
  const lifts = new Map<string, number>();
  for (const entry of entries)
    lifts.set(String(entry.objectId), (lifts.get(String(entry.objectId)) ?? 0) + 1);
  const answers = new Map(pinned.map((p) => [String(p.objectId), p]));
  return objects.flatMap((object) => {
    const id = String(object.id);
    const answer = answers.get(id);
    const count = lifts.get(id) ?? 0;
    if (!answer || count === 0) return [];
    return [
      {
        objectId: id,
        title: object.title?.trim() || object.address?.trim() || 'Дом',
        lifts: count,
        pinned: answer,
      },
    ];
  });
}

export interface HousesSectionProps {
  rows: readonly HouseRow[] | null;
  mechanics: readonly Mechanic[];
  loadError: string | null;
  onChanged(): void;
}

const pinFailure = (failure: unknown) =>
  failure instanceof NetError && failure.status === 403
    ? 'Закреплять механиков могут те, у кого есть доступ к назначениям'
    : 'Не удалось закрепить механика';

export function HousesSection({ rows, mechanics, loadError, onChanged }: HousesSectionProps) {
  const [search, setSearch] = useState('');
  const [busy, setBusy] = useState(false);
  if (loadError) return <InlineError message={loadError} onRetry={onChanged} />;
  if (!rows) return <p className={styles.muted}>Загрузка…</p>;

  const needle = search.trim().toLocaleLowerCase('ru-RU');
  const matches = (row: HouseRow) =>
    !needle ||
    [row.title, row.pinned.mechanic?.name ?? '', ...(row.pinned.candidates ?? []).map((c) => c.name)]
      .join(' ')
      .toLocaleLowerCase('ru-RU')
      .includes(needle);
  const shown = rows.filter(matches);
  const without = rows.filter((row) => !row.pinned.mechanic);
  const withoutLifts = without.reduce((n, row) => n + row.lifts, 0);

  const pin = async (row: HouseRow, mechanicId: string) => {
    setBusy(true);
    try {
      await maintenanceApi.pin(row.objectId, mechanicId);
    } catch (failure) {
      toast.show({ tone: 'danger', text: pinFailure(failure) });
    } finally {
      setBusy(false);
      onChanged();
    }
  };
  const pinAll = async (mechanic: Mechanic) => {
    setBusy(true);
    try {
      for (const row of without) await maintenanceApi.pin(row.objectId, mechanic.id);
    } catch (failure) {
      toast.show({ tone: 'danger', text: pinFailure(failure) });
    } finally {
      setBusy(false);
      onChanged();
    }
  };

  const choices = mechanics.map((m) => ({ value: m.id, label: m.name }));
  const rowView = (row: HouseRow) => {
    const candidates = row.pinned.candidates ?? [];
    const suffix =
      candidates.length >= 2
        ? ` · закреплены двое: ${candidates.map((c) => c.name).join(', ')}`
        : row.pinned.mechanic
          ? ` · Закреплен: ${row.pinned.mechanic.name}`
          : '';
    return (
      <li key={row.objectId} className={styles.row} aria-label={row.title}>
        <div className={styles.rowMain}>
          <span className={styles.rowTitle}>{row.title}</span>
          <span className={styles.muted}>
            {countLabel(row.lifts, liftWords)}
            {suffix}
          </span>
        </div>
        <div className={styles.picker}>
          <Select
            label={`Механик дома: ${row.title}`}
            labelHidden
            options={choices}
            value={row.pinned.mechanic ? String(row.pinned.mechanic.id) : ''}
            placeholder={choices.length === 0 ? 'Нет доступных механиков' : 'Выбрать'}
            disabled={busy || choices.length === 0}
            onValueChange={(value) => void pin(row, value)}
          />
        </div>
      </li>
    );
  };
  const unpinned = shown.filter((row) => !row.pinned.mechanic);
  const pinned = shown.filter((row) => row.pinned.mechanic);
  return (
    <div className={styles.fields} style={{ maxWidth: 'none' }}>
      <p className={styles.muted}>
        Закрепление дома определяет, кому доступны выезды в разделе «Работа» и кому отправляется план.
      </p>
      <p className={styles.muted} role="status">
        {without.length > 0
          ? `${countLabel(withoutLifts, liftWords)} в ${without.length} ${pluralForm(without.length, [
              'доме',
              'домах',
              'домах',
            ])}. Выезды не попадут к механикам, уведомления о плане не отправятся`
          : 'У каждого дома есть механик'}
      </p>
      <p className={styles.muted}>Назначения сохраняются сразу.</p>
      {mechanics.length === 1 && without.length > 0 && (
        <Button variant="secondary" loading={busy} onClick={() => void pinAll(mechanics[0])}>
          Закрепить все дома: {mechanics[0].name}
        </Button>
      )}
      <div className={styles.toolbar}>
        <TextField
          label="Поиск дома или механика"
          labelHidden
          type="search"
          placeholder="Поиск дома или механика"
          value={search}
          onChange={(event) => setSearch(event.target.value)}
          leftSlot={<IconSearch size={18} />}
        />
        <span className={styles.muted}>
          Домов: {shown.length} из {rows.length}
        </span>
      </div>
      {unpinned.length > 0 && (
        <section aria-label="Без механика">
          <h4 className={styles.sectionTitle}>Без механика</h4>
          <ul className={styles.list}>{unpinned.map(rowView)}</ul>
        </section>
      )}
      {pinned.length > 0 && (
        <section aria-label="С механиком">
          <h4 className={styles.sectionTitle}>С механиком</h4>
          <ul className={styles.list}>{pinned.map(rowView)}</ul>
        </section>
      )}
    </div>
  );
}
