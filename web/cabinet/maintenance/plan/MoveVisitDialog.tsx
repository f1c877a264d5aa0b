// "Перенести выезд": a later day of the same month, asked again for a day off.
import { useState } from 'react';
import {
  Button,
  ConfirmDialog,
  Dialog,
  InlineError,
  TextField,
  toast,
  useDialogAction,
} from '../../../core/ui';
import { countLabel, pluralForm } from '../../../core/ui/plural';
import { maintenanceApi, type WorkCalendarDay } from '../shared/maintenanceApi';
import { maintenanceErrorReason } from '../shared/maintenanceErrorText';
import { periodHeading } from '../shared/maintenanceKinds';
import type { VisitRow } from '../shared/visitRow';
import { liftWords } from '../shared/words';
import {
  isNonWorkingDay,
  moveDayProblem,
  moveErrorText,
  moveRange,
  openLiftCount,
  openPeriods,
  shiftRequests,
} from './moveRules';
import { dayMonth } from '../../../core/dates';
import styles from './plan.module.css';

export interface MoveVisitDialogProps {
  row: VisitRow;
  period: string;
  today: string;
  onClose(): void;
  onMoved(): void;
}

export function MoveVisitDialog({ row, period, today, onClose, onMoved }: MoveVisitDialogProps) {
  const range = moveRange(period, today);
  const [day, setDay] = useState(row.date >= range.min && row.date <= range.max ? row.date : range.min);
  const {
    saving: busy,
    error: problem,
    setError: setProblem,
    run,
  } = useDialogAction((failure) => moveErrorText(maintenanceErrorReason(failure)));
  const [askWeekend, setAskWeekend] = useState(false);

  const send = () =>
    run(async () => {
      let moved = 0;
      for (const request of shiftRequests(row, day)) {
        const answer = await maintenanceApi.shift(request);
        moved += (answer?.results ?? []).filter((result) => !result.reason).length;
      }
      toast.show(
        moved > 0
          ? {
              tone: 'success',
              text: `${pluralForm(moved, ['Перенесен', 'Перенесены', 'Перенесены'])} ${countLabel(
                moved,
                liftWords,
              )} на ${dayMonth(day)}`,
            }
          : { tone: 'info', text: 'Выезд не перенесен: работы отсутствуют или уже выполнены' },
      );
      onMoved();
      onClose();
    });

  const submit = async () => {
    const stop = moveDayProblem(day, period, today);
    if (stop) {
      setProblem(stop);
      return;
    }
    let calendar: WorkCalendarDay[] | null = null;
    await run(async () => {
      calendar = await maintenanceApi.workDays(day, day).catch(() => null);
    });
    if (isNonWorkingDay(day, calendar)) setAskWeekend(true);
    else await send();
  };

  return (
    <>
      <Dialog
        open
        onOpenChange={(open) => {
          if (!open && !busy) onClose();
        }}
        title="Перенести выезд"
        description={`${row.title}. ${countLabel(openLiftCount(row), liftWords)} с незакрытыми работами. Периоды работ: ${openPeriods(
          row,
        )
          .map(periodHeading)
          .join(', ')}. Перенос только вперед, не раньше сегодня.`}
        footer={
          <>
            <Button variant="secondary" onClick={onClose} disabled={busy}>
              Отмена
            </Button>
            <Button onClick={() => void submit()} loading={busy} disabled={!day}>
              Перенести на {day ? dayMonth(day) : '…'}
            </Button>
          </>
        }
      >
        <div className={styles.fields}>
          <TextField
            label="Новый день"
            type="date"
            min={range.min}
            max={range.max}
            value={day}
            onChange={(event) => setDay(event.target.value)}
          />
          {problem && <InlineError message={problem} />}
        </div>
      </Dialog>
      <ConfirmDialog
        open={askWeekend}
        onOpenChange={setAskWeekend}
        title="Перенести на выходной?"
        description={`${dayMonth(day)} — нерабочий день по производственному календарю. Правило дня обходит выходные, ручной перенос — нет.`}
        confirmLabel="Перенести"
        onConfirm={async () => {
          setAskWeekend(false);
          await send();
        }}
      />
    </>
  );
}
