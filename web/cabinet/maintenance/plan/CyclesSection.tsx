// Cycles of maintenance per object: the month of the first ТО, for one house or the whole fleet.
import { useState } from 'react';
import { NetError } from '../../../core/api';
import { ConfirmDialog, IconSearch, Select, TextField, toast } from '../../../core/ui';
import { countLabel, pluralForm } from '../../../core/ui/plural';
import { maintenanceApi, type ApplyBody, type ApplyResult } from '../shared/maintenanceApi';
import type { RegimeEntry } from '../shared/planRecords';
import type { ObjectRecord } from '../shared/registry';
import { liftWords } from '../shared/words';
import { errorText } from '../shared/useLoad';
import { firstDayOf, monthNames, monthShortNames } from '../../../core/dates';
import { anchorHistogram, cycleGroups, skipText } from './setupModel';
import styles from './plan.module.css';

export interface CyclesSectionProps {
  entries: readonly RegimeEntry[];
  objects: readonly ObjectRecord[];
  /** The current plan month: new dates hold from its first day. */
  period: string;
  onChanged(): void;
}

interface Pending {
  body: ApplyBody;
  month: number;
  /** null: the whole fleet. */
  objectTitle: string | null;
  preview: ApplyResult;
}

const monthChoices = monthNames.map((name, index) => ({ value: String(index + 1), label: name }));

export function CyclesSection({ entries, objects, period, onChanged }: CyclesSectionProps) {
  const [search, setSearch] = useState('');
  const [pending, setPending] = useState<Pending | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const groups = cycleGroups(entries, objects);
  const needle = search.trim().toLocaleLowerCase('ru-RU');
  const shown = needle ? groups.filter((g) => g.title.toLocaleLowerCase('ru-RU').includes(needle)) : groups;
  const histogram = anchorHistogram(entries);
  const pendingLifts = groups.reduce((n, g) => n + g.pending, 0);
  const pendingHouses = groups.filter((g) => g.pending > 0).length;
  const year = period.slice(0, 4);

  const choose = async (month: number, objectId: string | null, objectTitle: string | null) => {
    setProblem(null);
    const body: ApplyBody = objectId
      ? {
          scope: { objectIds: [objectId] },
          anchor: { mode: 'date', date: `${year}-${String(month).padStart(2, '0')}-01` },
          dayRule: { avoidWeekend: true },
          source: 'house',
          effectiveFrom: firstDayOf(period),
        }
      : {
          scope: { all: true },
          anchor: { mode: 'date', date: `${year}-${String(month).padStart(2, '0')}-01` },
          dayRule: { avoidWeekend: true },
          source: 'fleet',
          effectiveFrom: firstDayOf(period),
          resetOwn: true,
        };
    try {
      const preview = await maintenanceApi.preview(body);
      setPending({ body, month, objectTitle, preview });
    } catch (failure) {
      setProblem(
        failure instanceof NetError && failure.status === 403
          ? 'Менять циклы может только планировщик'
          : errorText(failure, 'Не удалось проверить дату'),
      );
    }
  };

  const confirm = async () => {
    if (!pending) return;
    let result: ApplyResult;
    try {
      result = await maintenanceApi.apply(pending.body);
    } catch (failure) {
      throw new Error(errorText(failure, 'Не удалось установить дату'));
    }
    const skipped = result?.skipped ?? [];
    const base = pending.objectTitle === null ? 'Дата установлена для всего фонда' : 'Дата установлена';
    const k = skipped.length;
    toast.show({
      tone: 'success',
      text:
        k > 0
          ? `${base}. ${k} ${pluralForm(k, [
              'лифт со своей датой не изменен',
              'лифта со своей датой не изменены',
              'лифтов со своей датой не изменены',
            ])}: ${skipText(skipped)}`
          : base,
    });
    setPending(null);
    onChanged();
  };

  const previewSkipped = pending?.preview.skipped ?? [];
  return (
    <div className={styles.fields} style={{ maxWidth: 'none' }}>
      <p className={styles.muted}>
        Месяц первого ТО определяет годовой цикл каждого лифта. Лифты без цикла в план не входят.
      </p>
      <dl className={styles.histogram} aria-label="Лифты по месяцу первого ТО">
        {histogram.map((count, index) => (
          <div key={index}>
            <dt>{monthShortNames[index]}</dt>
            <dd>{count > 0 ? count : '—'}</dd>
          </div>
        ))}
      </dl>
      <p className={styles.muted} role="status">
        {pendingLifts > 0
          ? `${countLabel(pendingLifts, liftWords)} в ${pendingHouses} ${pluralForm(pendingHouses, [
              'доме',
              'домах',
              'домах',
            ])} еще без цикла — они не попадают в план`
          : 'У всех домов есть цикл ТО'}
      </p>
      <div className={styles.picker} style={{ width: 320 }}>
        <Select
          label="Установить всем домам"
          hint="Месяц первого ТО для всего фонда"
          options={monthChoices}
          value=""
          placeholder="Выбрать"
          onValueChange={(value) => void choose(Number(value), null, null)}
          disabled={groups.length === 0}
        />
      </div>
      {problem && (
        <p role="alert" className={styles.muted}>
          {problem}
        </p>
      )}
      <div className={styles.toolbar}>
        <TextField
          label="Поиск дома в циклах ТО"
          labelHidden
          type="search"
          placeholder="Поиск дома в циклах ТО"
          value={search}
          onChange={(event) => setSearch(event.target.value)}
          leftSlot={<IconSearch size={18} />}
        />
        <span className={styles.muted}>
          Домов: {shown.length} из {groups.length}
        </span>
      </div>
      {groups.length === 0 ? (
        <p className={styles.muted}>Домов с лифтами пока нет</p>
      ) : shown.length === 0 ? (
        <p className={styles.muted}>Дома не найдены. Измените поиск.</p>
      ) : (
        <ul className={styles.list} aria-label="Циклы ТО по домам">
          {shown.map((group) => (
            <li key={group.objectId} className={styles.row} aria-label={group.title}>
              <div className={styles.rowMain}>
                <span className={styles.rowTitle}>{group.title}</span>
                <span className={styles.muted}>
                  {countLabel(group.lifts.length, liftWords)}
                  {group.pending > 0 ? ` · без цикла: ${group.pending}` : ''}
                </span>
              </div>
              <div className={styles.picker}>
                <Select
                  label={`Месяц первого ТО: ${group.title}`}
                  labelHidden
                  options={monthChoices}
                  value={group.month ? String(group.month) : ''}
                  placeholder={group.mixed ? 'Разные' : 'Выбрать'}
                  onValueChange={(value) => void choose(Number(value), group.objectId, group.title)}
                />
              </div>
            </li>
          ))}
        </ul>
      )}
      <p className={styles.muted}>
        Дата дома переходит на его лифты. У лифта с другим договором дату правят в его карточке
      </p>
      <ConfirmDialog
        open={pending !== null}
        onOpenChange={(open) => {
          if (!open) setPending(null);
        }}
        title={
          pending?.objectTitle === null
            ? 'Обслуживание всего фонда с одной даты?'
            : `Первое ТО — ${pending ? monthNames[pending.month - 1] : ''}?`
        }
        description={
          pending?.objectTitle === null
            ? `${countLabel(entries.length, liftWords)} получат эту дату — и те, кому дату ставили отдельно. Прошлые месяцы останутся как есть`
            : pending
              ? `${pending.objectTitle}: ${countLabel(pending.preview?.assets ?? 0, liftWords)} получат эту дату. Прошлые месяцы останутся как есть.` +
                (previewSkipped.length > 0 ? ` Не изменятся: ${skipText(previewSkipped)}.` : '')
              : ''
        }
        confirmLabel="Установить"
        cancelLabel="Отмена"
        onConfirm={confirm}
      />
    </div>
  );
}
