// "Передать механику": every work of the visit goes to the chosen mechanic; the day stays.
import { useState } from 'react';
import { Button, Dialog, InlineError, Select, toast } from '../../../core/ui';
import { countLabel } from '../../../core/ui/plural';
import { maintenanceApi } from '../shared/maintenanceApi';
import { periodHeading } from '../shared/maintenanceKinds';
import type { VisitRow } from '../shared/visitRow';
import { liftWords } from '../shared/words';
import { assignRequests, sendAll } from './handOver';
import { dayMonth } from '../../../core/dates';
import styles from './plan.module.css';

export interface HandOverDialogProps {
  row: VisitRow;
  period: string;
  mechanics: readonly { id: string; name: string }[];
  onClose(): void;
  onDone(): void;
}

export function HandOverDialog({ row, period, mechanics, onClose, onDone }: HandOverDialogProps) {
  const [mechanicId, setMechanicId] = useState('');
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const choices = mechanics
    .filter((m) => m.id !== row.mechanicId)
    .map((m) => ({ value: m.id, label: m.name }));
  const periods = [...new Set(row.visit.works.map((w) => w.period))].sort();

  const hand = async () => {
    const mechanic = mechanics.find((m) => m.id === mechanicId);
    if (!mechanic) return;
    setBusy(true);
    setProblem(null);
    const failures = await sendAll(assignRequests(row, mechanic.id, period), (body) =>
      maintenanceApi.assign(body),
    );
    setBusy(false);
    onDone();
    if (failures.length === 0) {
      toast.show({ tone: 'success', text: `Выезд передан: ${mechanic.name}` });
      onClose();
    } else setProblem('Не удалось передать выезд.');
  };

  return (
    <Dialog
      open
      onOpenChange={(open) => {
        if (!open && !busy) onClose();
      }}
      title="Передать механику"
      description={`${row.title}. ${countLabel(row.lifts.length, liftWords)}. Период: ${(periods.length > 0
        ? periods
        : [period]
      )
        .map(periodHeading)
        .join(', ')}. День выезда: ${dayMonth(row.date)}. День останется прежним.`}
      footer={
        <>
          <Button variant="secondary" onClick={onClose} disabled={busy}>
            Отмена
          </Button>
          <Button onClick={() => void hand()} loading={busy} disabled={!mechanicId}>
            Передать
          </Button>
        </>
      }
    >
      <div className={styles.fields}>
        <Select
          label="Механик"
          options={choices}
          value={mechanicId}
          placeholder="Выберите механика"
          onValueChange={setMechanicId}
        />
        {problem && <InlineError message={problem} />}
      </div>
    </Dialog>
  );
}
