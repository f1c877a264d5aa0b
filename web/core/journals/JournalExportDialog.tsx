// The journals' export dialog: period, object, lift and journal number, then the screen's own export call.
import { useState } from 'react';
import { Button, Dialog, Select, TextField, useDialogAction } from '../ui';
import { exportErrorText } from './exportTexts';
import { periodBounds, type JournalPeriod } from './filterPeriod';
import styles from './journals.module.css';

export interface JournalExportRequest {
  from: string;
  to: string;
  objectId: string | null;
  liftId: string | null;
  journalNumber: string;
  journal: string | null;
}

export interface ExportChoice {
  id: string;
  label: string;
}

export interface ExportLiftChoice extends ExportChoice {
  objectId: string;
}

export interface JournalExportDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  period: JournalPeriod;
  /** The screen's own dates when they are not a year or a month (a range of months, say). */
  bounds?: { from: string; to: string };
  /** Offered as a select; without them `scopeLabel` names the fixed scope. */
  objects?: readonly ExportChoice[];
  scopeLabel?: string;
  objectId?: string | null;
  lifts?: readonly ExportLiftChoice[];
  /** A "Журнал" select appears with more than one. */
  journals?: readonly { value: string; label: string }[];
  numberField?: boolean;
  onExport(request: JournalExportRequest): Promise<void>;
}

type PeriodChoice = 'screen' | 'this' | 'last' | 'custom';

const dmy = (day: string) => day.split('-').reverse().join('.');
const allObjects = '__all__';
const allLifts = '__all__';

export const periodOrderError = 'Укажите период: начало не позже конца.';

/** The dates a period choice stands for; null bounds when the custom range is incomplete. */
export function exportBounds(
  choice: PeriodChoice,
  screen: JournalPeriod,
  custom: { from: string; to: string },
  today: Date = new Date(),
): { from: string; to: string } {
  const year = today.getFullYear();
  if (choice === 'this') return periodBounds({ year, month: null });
  if (choice === 'last') return periodBounds({ year: year - 1, month: null });
  if (choice === 'custom') return custom;
  return periodBounds(screen);
}

export function JournalExportDialog(props: JournalExportDialogProps) {
  return (
    <Dialog open={props.open} onOpenChange={props.onOpenChange} title="Экспорт" size="s">
      {props.open && <ExportForm {...props} />}
    </Dialog>
  );
}

function ExportForm({
  onOpenChange,
  period,
  bounds,
  objects,
  scopeLabel,
  objectId: initialObject,
  lifts,
  journals,
  numberField = true,
  onExport,
}: JournalExportDialogProps) {
  const [today] = useState(() => new Date());
  const year = today.getFullYear();
  const screenIsPlain =
    !bounds && period.month === null && (period.year === year || period.year === year - 1);
  const [choice, setChoice] = useState<PeriodChoice>(
    screenIsPlain ? (period.year === year ? 'this' : 'last') : 'screen',
  );
  const [custom, setCustom] = useState(() => bounds ?? periodBounds(period));
  const [objectId, setObjectId] = useState<string | null>(initialObject ?? null);
  const [liftId, setLiftId] = useState<string | null>(null);
  const [journal, setJournal] = useState<string | null>(journals?.[0]?.value ?? null);
  const [number, setNumber] = useState('');
  const { saving: busy, error, setError, run } = useDialogAction(exportErrorText);

  const screenBounds = bounds ?? periodBounds(period);
  const screenLabel =
    period.month === null && !bounds
      ? String(period.year)
      : `${dmy(screenBounds.from)} — ${dmy(screenBounds.to)}`;
  const periodOptions = [
    ...(screenIsPlain ? [] : [{ value: 'screen', label: screenLabel }]),
    { value: 'this', label: 'Этот год' },
    { value: 'last', label: 'Прошлый год' },
    { value: 'custom', label: 'Выбрать даты…' },
  ];
  const liftChoices = (lifts ?? []).filter((lift) => !objectId || lift.objectId === objectId);

  const submit = async () => {
    const { from, to } = choice === 'screen' && bounds ? bounds : exportBounds(choice, period, custom, today);
    if (!from || !to || from > to) {
      setError(periodOrderError);
      return;
    }
    await run(async () => {
      await onExport({ from, to, objectId, liftId, journalNumber: number.trim(), journal });
      onOpenChange(false);
    });
  };

  return (
    <div className={styles.form}>
      {journals && journals.length > 1 && (
        <Select label="Журнал" options={journals} value={journal ?? undefined} onValueChange={setJournal} />
      )}
      <Select
        label="Период"
        options={periodOptions}
        value={choice}
        onValueChange={(value) => setChoice(value as PeriodChoice)}
      />
      {choice === 'custom' && (
        <div className={styles.range}>
          <TextField
            label="С"
            type="date"
            value={custom.from}
            onChange={(e) => setCustom((c) => ({ ...c, from: e.target.value }))}
          />
          <TextField
            label="По"
            type="date"
            value={custom.to}
            onChange={(e) => setCustom((c) => ({ ...c, to: e.target.value }))}
          />
        </div>
      )}
      {objects ? (
        <Select
          label="Объект"
          options={[
            { value: allObjects, label: 'Все объекты' },
            ...objects.map((o) => ({ value: o.id, label: o.label })),
          ]}
          value={objectId ?? allObjects}
          onValueChange={(value) => {
            const next = value === allObjects ? null : value;
            setObjectId(next);
            // A lift of another object no longer fits.
            if (liftId && next && lifts?.find((l) => l.id === liftId)?.objectId !== next) setLiftId(null);
          }}
        />
      ) : (
        <p className={styles.scope}>{scopeLabel ?? 'Все объекты'}</p>
      )}
      {lifts && (
        <Select
          label="Лифт"
          options={[
            { value: allLifts, label: 'Все лифты' },
            ...liftChoices.map((l) => ({ value: l.id, label: l.label })),
          ]}
          value={liftId ?? allLifts}
          onValueChange={(value) => {
            const lift = lifts.find((l) => l.id === value) ?? null;
            setLiftId(lift?.id ?? null);
            if (lift) setObjectId(lift.objectId);
          }}
        />
      )}
      {numberField && (
        <TextField
          label="Номер журнала"
          placeholder="Не указано"
          value={number}
          onChange={(e) => setNumber(e.target.value)}
        />
      )}
      {error && (
        <p className={styles.error} role="alert">
          {error}
        </p>
      )}
      <div className={styles.footer}>
        <Button variant="secondary" onClick={() => onOpenChange(false)} disabled={busy}>
          Отмена
        </Button>
        <Button onClick={() => void submit()} disabled={busy}>
          Экспортировать
        </Button>
      </div>
    </div>
  );
}
