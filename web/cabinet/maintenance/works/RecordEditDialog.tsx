// "Изменить запись ТО": lift, kind of work, date, performer and remarks; only what changed is sent.
import { useMemo, useState } from 'react';
import { usersApi } from '../../../core/api';
import { Button, Dialog, InlineError, Select, TextField } from '../../../core/ui';
import { workTypeLabel } from '../shared/maintenanceKinds';
import { maintenanceErrorText } from '../shared/maintenanceErrorText';
import { maintenanceRecordsApi, type RecordChange } from '../shared/maintenanceRecordsApi';
import type { MaintenanceRecord } from '../shared/planRecords';
import type { LiftRecord } from '../shared/registry';
import { useLoad } from '../shared/useLoad';
import styles from './works.module.css';

export const workTypes = [
  'Maintenance-1',
  'ТО-3',
  'ТО-6',
  'Maintenance-12',
  'ТО',
  'ПТО',
  'Scheduled repair',
  'Emergency repair',
  'repair',
  'other',
];
const nobody = '__none__';

export interface EditValues {
  liftId: string;
  workType: string;
  date: string;
  performerId: string;
  description: string;
}

/** The fields that differ from the record, with the names the server keeps beside the ids. */
export function recordChange(
  record: MaintenanceRecord,
  values: EditValues,
  lifts: readonly LiftRecord[],
  users: readonly { id: string; name: string }[],
): RecordChange {
  const change: RecordChange = {};
  if (values.liftId !== String(record.liftId)) {
    const lift = lifts.find((l) => String(l.id) === values.liftId);
    change.liftId = values.liftId;
    change.liftName = lift?.location?.trim() || lift?.modelName?.trim() || record.liftName || '';
  }
  if (values.workType !== record.workType) change.workType = values.workType;
  if (values.date !== record.date) change.date = values.date;
  const performer =
    record.performerId === null || record.performerId === undefined ? '' : String(record.performerId);
  if (values.performerId !== performer) {
    change.performerId = values.performerId || null;
    change.performerName = users.find((u) => u.id === values.performerId)?.name ?? null;
  }
  if (values.description.trim() !== (record.description ?? '').trim())
    change.description = values.description.trim();
  return change;
}

export function RecordEditDialog({
  record,
  lifts,
  canAssign,
  onClose,
  onSaved,
}: {
  record: MaintenanceRecord;
  lifts: readonly LiftRecord[];
  canAssign: boolean;
  onClose(): void;
  onSaved(record: MaintenanceRecord): void;
}) {
  const [values, setValues] = useState<EditValues>({
    liftId: String(record.liftId),
    workType: record.workType,
    date: record.date,
    performerId:
      record.performerId === null || record.performerId === undefined ? '' : String(record.performerId),
    description: record.description ?? '',
  });
  const [liftSearch, setLiftSearch] = useState('');
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const users = useLoad(
    canAssign ? 'users' : null,
    async () =>
      ((await usersApi.list().catch(() => [])) ?? []).map((u) => ({
        id: String(u.id),
        name: u.name?.trim() || String(u.id),
      })),
    '',
  );
  const liftOptions = useMemo(() => {
    const q = liftSearch.trim().toLocaleLowerCase('ru');
    return lifts
      .filter(
        (l) =>
          String(l.id) === values.liftId ||
          !q ||
          [l.location, l.modelName, l.registrationNumber].some((t) => t?.toLocaleLowerCase('ru').includes(q)),
      )
      .map((l) => ({
        value: String(l.id),
        label: [l.location || l.modelName || 'Лифт', l.registrationNumber ? `№${l.registrationNumber}` : null]
          .filter(Boolean)
          .join(' · '),
      }));
  }, [lifts, liftSearch, values.liftId]);
  const types = workTypes.includes(record.workType) ? workTypes : [record.workType, ...workTypes];

  const submit = async () => {
    const change = recordChange(record, values, lifts, users.data ?? []);
    if (Object.keys(change).length === 0) {
      onClose();
      return;
    }
    setBusy(true);
    setProblem(null);
    try {
      const saved = await maintenanceRecordsApi.save(record.id, change);
      onSaved(
        saved && typeof saved === 'object' && 'id' in saved
          ? { ...record, ...saved, id: String(saved.id) }
          : ({ ...record, ...change } as MaintenanceRecord),
      );
      onClose();
    } catch (failure) {
      setProblem(maintenanceErrorText(failure, 'Не удалось сохранить изменения.'));
    } finally {
      setBusy(false);
    }
  };

  const set = (change: Partial<EditValues>) => setValues((v) => ({ ...v, ...change }));
  return (
    <Dialog
      open
      onOpenChange={(open) => !open && !busy && onClose()}
      title="Изменить запись ТО"
      footer={
        <>
          <Button variant="secondary" onClick={onClose} disabled={busy}>
            Отмена
          </Button>
          <Button onClick={() => void submit()} loading={busy}>
            Сохранить
          </Button>
        </>
      }
    >
      <div className={styles.fields}>
        {lifts.length > 6 && (
          <TextField label="Поиск лифта" value={liftSearch} onChange={(e) => setLiftSearch(e.target.value)} />
        )}
        <Select
          label="Лифт *"
          options={liftOptions}
          value={values.liftId}
          onValueChange={(liftId) => set({ liftId })}
        />
        <Select
          label="Вид работ"
          options={types.map((t) => ({ value: t, label: workTypeLabel(t) }))}
          value={values.workType}
          onValueChange={(workType) => set({ workType })}
        />
        <TextField
          label="Дата"
          type="date"
          value={values.date}
          onChange={(e) => set({ date: e.target.value })}
        />
        {canAssign && (
          <Select
            label="Исполнитель"
            options={[
              { value: nobody, label: 'Не назначен' },
              ...(users.data ?? []).map((u) => ({ value: u.id, label: u.name })),
            ]}
            value={values.performerId || nobody}
            onValueChange={(id) => set({ performerId: id === nobody ? '' : id })}
          />
        )}
        <label className={styles.fieldLabel}>
          Замечания
          <textarea
            className={styles.textarea}
            placeholder="Что отметить по записи…"
            value={values.description}
            onChange={(e) => set({ description: e.target.value })}
          />
        </label>
        {problem && <InlineError message={problem} />}
      </div>
    </Dialog>
  );
}
