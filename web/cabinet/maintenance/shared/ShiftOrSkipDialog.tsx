// Moving one lift's planned work of a month to another day, skipping the month, or handing the month's
// works to another mechanic. Used by the journal's rows and by the record view.
import { useState } from 'react';
import { Button, Dialog, InlineError, Select, TextField, toast } from '../../../core/ui';
import { maintenanceApi } from './maintenanceApi';
import { maintenanceErrorText } from './maintenanceErrorText';
import { useMechanics } from './mechanics';
import styles from './dialogs.module.css';

export const shiftReasons = [
  'Нет доступа',
  'Авария',
  'Согласовано с УК',
  'Механик недоступен',
  'Другая причина',
] as const;

export interface ShiftTarget {
  assetId: string;
  period: string;
  /** The planned day. */
  date: string;
  lift: string;
  work: string;
}

export interface ShiftOrSkipDialogProps {
  target: ShiftTarget;
  canAssign: boolean;
  onClose(): void;
  /** After a move, a skip or a hand-over: the lists reload. */
  onDone(): void;
}

export function ShiftOrSkipDialog({ target, canAssign, onClose, onDone }: ShiftOrSkipDialogProps) {
  const [date, setDate] = useState(target.date);
  const [reason, setReason] = useState('');
  const mechanics = useMechanics(canAssign);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const run = async (action: () => Promise<string>, fallback: string) => {
    setBusy(true);
    setError(null);
    try {
      const text = await action();
      toast.show({ tone: 'success', text });
      onDone();
      onClose();
    } catch (failure) {
      setError(maintenanceErrorText(failure, fallback));
    } finally {
      setBusy(false);
    }
  };

  const assign = (mechanicId: string) => {
    const mechanic = mechanics.find((m) => m.id === mechanicId);
    void run(async () => {
      await maintenanceApi.assign({ mechanicId, period: target.period, assetIds: [target.assetId] });
      return mechanic ? `Механик назначен: ${mechanic.name}` : 'Механик назначен';
    }, 'Не удалось назначить механика');
  };

  const shift = (drop: boolean) => {
    if (!reason) {
      setError('Укажите причину.');
      return;
    }
    void run(async () => {
      await maintenanceApi.shift({
        assetId: target.assetId,
        produces: 'maintenance',
        period: target.period,
        reason,
        ...(drop ? { drop: true as const } : { shiftedTo: date }),
      });
      return drop ? 'Месяц пропущен' : 'Работа перенесена';
    }, 'Не удалось сохранить');
  };

  const moved = Boolean(date) && date !== target.date;
  return (
    <Dialog
      open
      onOpenChange={(open) => !open && !busy && onClose()}
      dismissible={!busy}
      title={`${target.lift} · ${target.work}`}
      description="Перенести или пропустить"
      footer={
        <>
          <Button variant="secondary" onClick={() => shift(true)} disabled={busy || !reason}>
            Пропустить месяц
          </Button>
          <Button onClick={() => shift(false)} disabled={busy || !reason || !moved}>
            Перенести
          </Button>
        </>
      }
    >
      <div className={styles.fields}>
        <TextField label="Новая дата" type="date" value={date} onChange={(e) => setDate(e.target.value)} />
        <Select
          label="Причина"
          required
          options={shiftReasons.map((r) => ({ value: r, label: r }))}
          value={reason || undefined}
          onValueChange={setReason}
          placeholder="Выберите причину"
        />
        {canAssign && (
          <Select
            label="Механик"
            hint="Назначить на месяц"
            options={mechanics.map((m) => ({ value: m.id, label: m.name }))}
            value={undefined}
            onValueChange={assign}
            placeholder="Выбрать"
            disabled={busy || mechanics.length === 0}
          />
        )}
        {error && <InlineError message={error} />}
      </div>
    </Dialog>
  );
}
