// Add one lift or edit a lift's passport.
import { useRef, useState } from 'react';
import { submissionKeys } from '../../../core/api';
import { Button, Dialog, InlineError, Select, TextField, useDialogAction } from '../../../core/ui';
import type { LiftKind, LiftRecord } from '../shared/registry';
import { liftFieldsOf, liftFormOf, type LiftForm } from './liftForms';
import { objectsApi } from './objectsApi';
import { errorText } from '../shared/useLoad';
import styles from './registry.module.css';

export interface LiftDialogProps {
  objectId: string;
  /** The lift to edit; null adds a new one. */
  lift: LiftRecord | null;
  onClose(): void;
  onSaved(lift: LiftRecord, created: boolean): void;
}

const kindOptions = [
  { value: 'none', label: 'Не задан' },
  { value: 'passenger', label: 'Пассажирский' },
  { value: 'freight', label: 'Грузовой' },
];

export function LiftDialog({ objectId, lift, onClose, onSaved }: LiftDialogProps) {
  const [form, setForm] = useState<LiftForm>(() => liftFormOf(lift));
  const { saving, error, run } = useDialogAction((failure) =>
    errorText(failure, 'Не удалось сохранить лифт.'),
  );
  const keyFor = useRef(submissionKeys()).current;
  const field = (name: keyof LiftForm) => ({
    value: form[name],
    onChange: (event: { target: { value: string } }) =>
      setForm((f) => ({ ...f, [name]: event.target.value })),
  });

  const save = () =>
    run(async () => {
      const fields = liftFieldsOf(form);
      if (lift) {
        onSaved(await objectsApi.updateLift(String(lift.id), fields), false);
      } else {
        const created = await objectsApi.addLifts(objectId, [fields], keyFor({ objectId, fields }));
        onSaved(created[0], true);
      }
    });

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && !saving && onClose()}
      dismissible={!saving}
      title={lift ? 'Редактировать лифт' : 'Новый лифт'}
      size="l"
      footer={
        <>
          <Button variant="secondary" disabled={saving} onClick={onClose}>
            Отмена
          </Button>
          <Button form="lift-form" type="submit" disabled={saving}>
            {saving ? 'Сохранение…' : lift ? 'Сохранить' : 'Добавить'}
          </Button>
        </>
      }
    >
      <form
        id="lift-form"
        className={styles.form}
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          if (!saving) void save();
        }}
      >
        <div className={styles.formGrid}>
          <TextField label="Локация" placeholder="Подъезд 1" autoFocus {...field('location')} />
          <TextField label="Подъезд №" placeholder="1" {...field('entrance')} />
          <TextField label="Зав. №" placeholder="1234567" {...field('factoryNumber')} />
          <TextField label="Рег. №" placeholder="РБ-01234" {...field('registrationNumber')} />
          <TextField label="Модель" placeholder="OTIS Gen2" {...field('modelName')} />
          <Select
            label="Вид"
            options={kindOptions}
            value={form.kind || 'none'}
            onValueChange={(value) =>
              setForm((f) => ({ ...f, kind: value === 'none' ? '' : (value as LiftKind) }))
            }
          />
          <TextField label="Остановок" placeholder="9" inputMode="numeric" {...field('stopsCount')} />
          <TextField
            label="Грузоподъемность, кг"
            placeholder="630"
            inputMode="numeric"
            {...field('capacity')}
          />
        </div>
        {error && <InlineError className={styles.formError} message={error} />}
      </form>
    </Dialog>
  );
}
