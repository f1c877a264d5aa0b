// An inspection outside the plan. One idempotency key per filled form: a resend after a lost answer
// replays the row already written instead of writing a second statutory row.
import { useMemo, useRef, useState } from 'react';
import { newRequestKey } from '../../../core/api';
import { Button, Dialog, InlineError, Select, TextField, useDialogAction } from '../../../core/ui';
import { inspectionErrorText, inspectionResult, outcomeUnknown } from '../shared/inspectionRecords';
import { inspectionsApi } from '../shared/inspectionsApi';
import type { LiftRecord } from '../shared/registry';
import { OutcomeFields, type OutcomeValue } from './OutcomeFields';
import { usePhotoUploads } from './usePhotoUploads';
import styles from '../shared/journalList.module.css';

export function liftOptionLabel(lift: LiftRecord): string {
  return `${lift.location || lift.modelName || 'Лифт'} (№${lift.registrationNumber ?? '—'})`;
}

const localDay = (d: Date) =>
  `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;

export function UnscheduledDialog({
  lifts,
  onClose,
  onChanged,
}: {
  lifts: readonly LiftRecord[];
  onClose(): void;
  onChanged(): void;
}) {
  const [liftId, setLiftId] = useState('');
  const [search, setSearch] = useState('');
  const [date, setDate] = useState(() => localDay(new Date()));
  const [value, setValue] = useState<OutcomeValue>({ text: '', hasDefects: false });
  const uploads = usePhotoUploads();
  const { saving, error, setError, run } = useDialogAction(inspectionErrorText);
  // Kept until the server has answered one way or the other.
  const key = useRef<string>(newRequestKey());

  const options = useMemo(() => {
    const q = search.trim().toLocaleLowerCase('ru');
    return lifts
      .filter((lift) => !lift.decommissionedAt)
      .map((lift) => ({ value: lift.id, label: liftOptionLabel(lift) }))
      .filter((o) => !q || o.value === liftId || o.label.toLocaleLowerCase('ru').includes(q));
  }, [lifts, search, liftId]);

  const submit = async () => {
    const lift = lifts.find((l) => l.id === liftId);
    if (!lift) return;
    const outcome = inspectionResult(value.text, value.hasDefects);
    if (!outcome.ok) {
      setError(outcome.error);
      return;
    }
    await run(async () => {
      try {
        await inspectionsApi.create(
          {
            liftId: lift.id,
            objectId: lift.objectId,
            plannedDate: date,
            result: outcome.result,
            hasDefects: value.hasDefects,
            photos: uploads.photos,
            inspectedAt: new Date().toISOString(),
          },
          key.current,
        );
      } catch (failure) {
        // A refusal is an answer: the next send is a new submission. A lost answer is not.
        if (!outcomeUnknown(failure)) key.current = newRequestKey();
        throw failure;
      }
      key.current = newRequestKey();
      onChanged();
      onClose();
    });
  };

  const busy = saving || uploads.uploading;
  return (
    <Dialog
      open
      onOpenChange={(open) => !open && !busy && onClose()}
      dismissible={!busy}
      title="Внеплановый осмотр"
      footer={
        <>
          <Button variant="secondary" onClick={onClose} disabled={busy}>
            Отмена
          </Button>
          <Button onClick={() => void submit()} loading={saving} disabled={!liftId || busy}>
            Записать осмотр
          </Button>
        </>
      }
    >
      <div className={styles.fields}>
        <TextField label="Найти лифт" value={search} onChange={(e) => setSearch(e.target.value)} />
        <Select
          label="Лифт"
          options={options}
          value={liftId || undefined}
          onValueChange={setLiftId}
          placeholder="Выберите лифт"
        />
        <TextField label="Дата" type="date" value={date} onChange={(e) => setDate(e.target.value)} />
        <OutcomeFields value={value} onChange={setValue} uploads={uploads} disabled={saving} />
        {uploads.uploading && <p className={styles.muted}>Загрузка фото…</p>}
        {(error || uploads.error) && <InlineError message={error ?? uploads.error ?? ''} />}
      </div>
    </Dialog>
  );
}
