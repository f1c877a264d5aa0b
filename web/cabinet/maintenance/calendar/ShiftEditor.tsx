// "Новая смена" for one or many dates, or "Смена" to edit one.
import { useRef, useState } from 'react';
import { entryKeys } from '../../../core/api';
import { Button, ConfirmDialog, Dialog, InlineError, Select, cx, useDialogAction } from '../../../core/ui';
import { countLabel } from '../../../core/ui/plural';
import { errorText } from '../shared/useLoad';
import { ColorPalette } from './ColorPalette';
import { DatePicker } from './DatePicker';
import { pickedSummary, type Picked } from './datePicker';
import {
  clockSteps,
  formProblem,
  lengthText,
  shiftEntries,
  timePresets,
  totalHours,
  type Employee,
} from './editorModel';
import { employeeLabel } from './employees';
import {
  editorTypeOf,
  editorTypes,
  ownColor,
  shiftColorOf,
  shiftWords,
  typeLabel,
  type EditorType,
  type ShiftRecord,
} from './shiftRecords';
import { shiftsApi } from './shiftsApi';
import styles from './calendar.module.css';

/** What the editor opens with: a shift to edit, or none and the day a new one starts on. */
export interface EditorOpening {
  shift: ShiftRecord | null;
  day: string;
}

export interface ShiftEditorProps {
  opening: EditorOpening;
  today: string;
  /** The loaded shifts: the employees' colours come from them. */
  shifts: readonly ShiftRecord[];
  employees: readonly Employee[];
  myId: string;
  manager: boolean;
  onClose(): void;
  onSaved(): void;
  onSwap(shift: ShiftRecord): void;
}

const clockOf = (iso: string) => {
  const moment = new Date(iso);
  return `${String(moment.getHours()).padStart(2, '0')}:${String(moment.getMinutes()).padStart(2, '0')}`;
};

export function ShiftEditor(props: ShiftEditorProps) {
  const { opening, shifts, employees, myId, manager } = props;
  const editing = opening.shift;
  const [userId, setUserId] = useState<string | null>(() =>
    editing ? String(editing.userId) : manager ? null : myId || null,
  );
  const [picked, setPicked] = useState<Picked>({ dates: [opening.day], anchor: null });
  const [picking, setPicking] = useState(false);
  const [start, setStart] = useState(editing ? clockOf(editing.startTime) : '08:00');
  const [end, setEnd] = useState(editing ? clockOf(editing.endTime) : '20:00');
  const [type, setType] = useState<EditorType>(editing ? editorTypeOf(editing.type) : 'work');
  // The colour follows the employee until the person picks one.
  const [pickedColor, setPickedColor] = useState<number | null>(
    editing && typeof editing.colorIndex === 'number' ? editing.colorIndex : null,
  );
  const {
    saving: busy,
    error: problem,
    setError: setProblem,
    run,
  } = useDialogAction((failure) => errorText(failure, 'Не удалось сохранить смену'));
  const [asking, setAsking] = useState(false);
  // One key per date and content for the dialog's life: a repeat after a lost answer replays, a
  // changed entry is new.
  const keyOf = useRef(entryKeys()).current;

  const exceptId = editing?.id ?? null;
  const colorIndex = pickedColor ?? (userId ? shiftColorOf(userId, shifts, exceptId) : 0);
  const hadColor = userId ? ownColor(userId, shifts, exceptId) : null;
  const dates = picked.dates;
  const owner = editing ? String(editing.userId) === myId : true;
  const choices = [...employees];
  if (editing && !choices.some((e) => e.id === String(editing.userId)))
    choices.push({
      id: String(editing.userId),
      name: editing.employeeName ?? String(editing.userId),
      roles: [],
    });

  const save = async () => {
    const form = { userId, dates, start, end, type, colorIndex };
    const refusal = formProblem(form);
    setProblem(refusal);
    if (refusal || !userId) return;
    const employee = choices.find((e) => e.id === userId) ?? { id: userId, name: '', roles: [] };
    const saved = await run(async () => {
      if (editing) {
        const [entry] = shiftEntries({ ...form, dates: dates.slice(0, 1) }, employee);
        await shiftsApi.edit(editing.id, entry.fields);
      } else {
        await shiftsApi.add(
          shiftEntries(form, employee).map(({ date, fields }) => ({
            ...fields,
            idempotencyKey: keyOf(date, fields),
          })),
        );
      }
      if (hadColor !== null && hadColor !== colorIndex) await shiftsApi.recolor(userId, colorIndex);
    });
    if (!saved) return;
    props.onSaved();
    props.onClose();
  };

  const remove = async () => {
    if (!editing) return;
    try {
      await shiftsApi.remove(editing.id);
    } catch (failure) {
      throw new Error(errorText(failure, 'Не удалось удалить смену.'));
    }
    props.onSaved();
    props.onClose();
  };

  const saveLabel = editing
    ? 'Сохранить'
    : dates.length > 1
      ? `Добавить в график · ${dates.length}`
      : 'Добавить в график';
  const preset = timePresets.find((p) => p.start === start && p.end === end);

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && !busy && props.onClose()}
      title={editing ? 'Смена' : 'Новая смена'}
      size="m"
      footer={
        <div className={styles.editorFooter}>
          <div className={styles.actions}>
            {editing && (manager || owner) && (
              <Button variant="danger" size="s" disabled={busy} onClick={() => setAsking(true)}>
                Удалить
              </Button>
            )}
            {editing && manager && (
              <Button variant="secondary" size="s" disabled={busy} onClick={() => props.onSwap(editing)}>
                Обменять
              </Button>
            )}
            {!editing && dates.length > 0 && (
              <span className={styles.muted} data-testid="editor-sum">
                {countLabel(dates.length, shiftWords)} · {totalHours(dates.length, start, end)} ч
              </span>
            )}
          </div>
          <div className={styles.actions}>
            <Button variant="secondary" disabled={busy} onClick={props.onClose}>
              Отмена
            </Button>
            <Button loading={busy} loadingLabel="Сохранение…" onClick={() => void save()}>
              {saveLabel}
            </Button>
          </div>
        </div>
      }
    >
      <div className={styles.editor}>
        <Select
          label="Сотрудник"
          placeholder="Выберите сотрудника"
          value={userId ?? ''}
          disabled={!manager}
          onValueChange={(value) => {
            setUserId(value);
            setProblem(null);
          }}
          options={choices.map((e) => ({ value: e.id, label: employeeLabel(e) }))}
        />
        <div className={styles.field}>
          <span className={styles.label}>{editing ? 'Дата' : 'Даты'}</span>
          <button
            type="button"
            className={styles.summary}
            aria-expanded={picking}
            aria-label={`${editing ? 'Дата' : 'Даты'}: ${pickedSummary(dates)}`}
            onClick={() => setPicking((p) => !p)}
          >
            {pickedSummary(dates)}
          </button>
          {picking && (
            <DatePicker
              picked={picked}
              single={Boolean(editing)}
              today={props.today}
              onChange={(next) => {
                setPicked(next);
                setProblem(null);
              }}
              onDone={() => setPicking(false)}
            />
          )}
        </div>
        <div className={styles.field}>
          <span className={styles.label}>Время</span>
          <div className={styles.actions} role="group" aria-label="Время">
            {timePresets.map((p) => (
              <Button
                key={p.label}
                size="s"
                variant={preset === p ? 'primary' : 'secondary'}
                aria-pressed={preset === p}
                onClick={() => {
                  setStart(p.start);
                  setEnd(p.end);
                }}
              >
                {p.label}
              </Button>
            ))}
          </div>
          <div className={styles.times}>
            <Select
              label="Начало"
              value={start}
              onValueChange={setStart}
              options={clockSteps.map((t) => ({ value: t, label: t }))}
            />
            <Select
              label="Конец"
              value={end}
              onValueChange={setEnd}
              options={clockSteps.map((t) => ({ value: t, label: t }))}
            />
          </div>
          <span className={cx(styles.muted, styles.small)} data-testid="editor-length">
            {lengthText(start, end)}
          </span>
        </div>
        <Select
          label="Тип"
          value={type}
          onValueChange={(value) => setType(editorTypeOf(value))}
          options={editorTypes.map((t) => ({ value: t, label: typeLabel(t) }))}
        />
        <div className={styles.field}>
          <span className={styles.label}>Цвет</span>
          <ColorPalette value={colorIndex} onChange={setPickedColor} />
          {hadColor !== null && (
            <span className={cx(styles.muted, styles.small)}>Применится ко всем сменам сотрудника</span>
          )}
        </div>
        {problem && <InlineError message={problem} />}
      </div>
      <ConfirmDialog
        open={asking}
        onOpenChange={setAsking}
        title="Удалить смену?"
        confirmLabel="Удалить"
        tone="danger"
        onConfirm={remove}
      />
    </Dialog>
  );
}
