// "Новая запись": a work outside the plan (ТР, ПТО, an emergency call) written for one lift. One key
// per filled form: a resend after a lost answer replays the row already written.
import { useMemo, useState } from 'react';
import { useSession } from '../../../core/auth';
import { NetError, submissionKeys } from '../../../core/api';
import { Button, Dialog, InlineError, Select, TextField, toast } from '../../../core/ui';
import { liftTitle } from '../shared/liftValues';
import { maintenanceErrorText } from '../shared/maintenanceErrorText';
import { maintenanceRecordsApi, type NewRecord } from '../shared/maintenanceRecordsApi';
import { useMechanics } from '../shared/mechanics';
import type { LiftRecord, ObjectRecord } from '../shared/registry';
import { liftOptionLabel, localDay } from './journalRows';
import styles from '../shared/dialogs.module.css';

export const newWorkTypes = ['ТР', 'ПТО', 'Аварийный выезд'] as const;
const me = '__me__';

export function NewRecordDialog({
  lifts,
  objects,
  canAssign,
  onClose,
  onDone,
}: {
  lifts: readonly LiftRecord[];
  objects: ReadonlyMap<string, ObjectRecord>;
  canAssign: boolean;
  onClose(): void;
  onDone(): void;
}) {
  const user = useSession((s) => s.user);
  const [search, setSearch] = useState('');
  const [liftId, setLiftId] = useState('');
  const [workType, setWorkType] = useState<string>(newWorkTypes[0]);
  const [date, setDate] = useState(() => localDay(new Date()));
  const [performer, setPerformer] = useState(me);
  const [description, setDescription] = useState('');
  const mechanics = useMechanics(canAssign);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [keyOf] = useState(submissionKeys);

  const options = useMemo(() => {
    const q = search.trim().toLocaleLowerCase('ru');
    return lifts
      .filter((lift) => !lift.decommissionedAt)
      .map((lift) => {
        const address = objects.get(String(lift.objectId))?.address ?? '';
        return {
          value: lift.id,
          text: `${liftOptionLabel(lift)} ${address}`.toLocaleLowerCase('ru'),
          label: (
            <span>
              {liftOptionLabel(lift)}
              {address && <span className={styles.muted}> · {address}</span>}
            </span>
          ),
        };
      })
      .filter((o) => !q || o.value === liftId || o.text.includes(q))
      .map(({ value, label }) => ({ value, label }));
  }, [lifts, objects, search, liftId]);

  const submit = async () => {
    const lift = lifts.find((l) => l.id === liftId);
    if (!lift) {
      setError('Выберите лифт.');
      return;
    }
    const chosen = performer === me ? null : mechanics.find((m) => m.id === performer);
    const body: NewRecord = {
      liftId: lift.id,
      liftName: liftTitle(lift),
      workType,
      date,
      performerId: chosen ? chosen.id : user?.id !== undefined ? String(user.id) : null,
      performerName: chosen ? chosen.name : (user?.name ?? null),
      description: description.trim() || null,
    };
    setBusy(true);
    setError(null);
    try {
      await maintenanceRecordsApi.create(body, keyOf(body));
      toast.show({ tone: 'success', text: 'Запись добавлена' });
      onDone();
      onClose();
    } catch (failure) {
      // A refusal is an answer: the next send of the same form is a new submission.
      if (failure instanceof NetError && !failure.offline && failure.status < 500) keyOf(null);
      setError(maintenanceErrorText(failure, 'Не удалось создать запись.'));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && !busy && onClose()}
      dismissible={!busy}
      title="Новая запись"
      footer={
        <>
          <Button variant="secondary" onClick={onClose} disabled={busy}>
            Отмена
          </Button>
          <Button onClick={() => void submit()} loading={busy}>
            Создать
          </Button>
        </>
      }
    >
      <div className={styles.fields}>
        <TextField label="Найти лифт" value={search} onChange={(e) => setSearch(e.target.value)} />
        <Select
          label="Лифт *"
          options={options}
          value={liftId || undefined}
          onValueChange={(value) => {
            setLiftId(value);
            setError(null);
          }}
          placeholder="Выберите лифт"
        />
        <div className={styles.chips} role="radiogroup" aria-label="Вид работ">
          {newWorkTypes.map((type) => (
            <Button
              key={type}
              size="s"
              variant={type === workType ? 'primary' : 'secondary'}
              role="radio"
              aria-checked={type === workType}
              onClick={() => setWorkType(type)}
            >
              {type}
            </Button>
          ))}
        </div>
        <TextField label="Дата" type="date" value={date} onChange={(e) => setDate(e.target.value)} />
        {canAssign && (
          <Select
            label="Исполнитель"
            options={[{ value: me, label: 'Я' }, ...mechanics.map((m) => ({ value: m.id, label: m.name }))]}
            value={performer}
            onValueChange={setPerformer}
          />
        )}
        <label className={styles.fieldLabel}>
          Описание
          <textarea
            className={styles.textarea}
            placeholder="Что сделано, детали…"
            value={description}
            onChange={(e) => setDescription(e.target.value)}
          />
        </label>
        {error && <InlineError message={error} />}
      </div>
    </Dialog>
  );
}
