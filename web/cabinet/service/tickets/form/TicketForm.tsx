// `ticketForm`: a new ticket (or the fix of one the Service API refused) handed to the outbox, which
// sends it when it can. The page and the dialog both show it.
import { useEffect, useId, useState, type FormEvent, type ReactNode } from 'react';
import { sessionStore } from '../../../../core/auth/sessionStore';
import { Button, Select, Skeleton, TextField, InlineError } from '../../../../core/ui';
import type { TicketPayload } from '../ticketRecord';
import { ticketOutbox, ticketStore } from '../ticketsRuntime';
import { creatableKinds, isIncidentKind } from '../vocabulary';
import {
  emptyValues,
  liftOptionLabel,
  parseEventTime,
  submitProblem,
  texts,
  ticketBody,
  timePlaceholder,
  timeShortcuts,
  timeText,
  valuesOfBody,
  type FormValues,
} from './ticketFormModel';
import { useFormData, useObjectLifts } from './useFormData';
import styles from './TicketForm.module.css';

const none = 'none';

export interface TicketFormProps {
  /** The outbox entry being fixed; a new ticket without it. */
  fixId?: string | null;
  /** The id the outbox holds the ticket under. */
  onDone(id: string): void;
  /** Buttons beside the submit button (cancel). */
  extraActions?: ReactNode;
}

export function TicketForm({ fixId = null, onDone, extraActions }: TicketFormProps) {
  // The body being fixed is read once: what the person changes afterwards is theirs.
  const [fixing] = useState<TicketPayload | null>(() => (fixId ? ticketOutbox.editablePayload(fixId) : null));
  const data = useFormData();
  const [values, setValues] = useState<FormValues>(() => (fixing ? valuesOfBody(fixing) : emptyValues));
  const lifts = useObjectLifts(values.objectId);
  const [timeError, setTimeError] = useState('');
  const [problem, setProblem] = useState('');
  const kindsName = useId();
  // The outbox loads what waits from earlier visits when the store starts; that comes first.
  useEffect(() => ticketStore.start(), []);

  if (fixId && !fixing) return <p role="alert">{texts.notFixable}</p>;
  if (data.state === 'loading' && data.objects.length === 0) {
    return (
      <div aria-busy="true">
        <p className={styles.muted}>{texts.loading}</p>
        <Skeleton lines={4} />
      </div>
    );
  }
  if (data.state === 'failed') {
    return (
      <div className={styles.failed} role="alert">
        <p>{data.error}</p>
        <Button variant="secondary" onClick={data.retry}>
          Повторить загрузку
        </Button>
      </div>
    );
  }

  const set = (patch: Partial<FormValues>) => {
    setProblem('');
    setValues((v) => ({ ...v, ...patch }));
  };
  const incident = isIncidentKind(values.kind);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const now = new Date();
    const loads = {
      objects: data.objects,
      lifts: lifts.lifts,
      loading: data.state === 'loading' || lifts.loading,
      liftsFailed: lifts.failed,
    };
    const found = submitProblem(values, loads, now);
    if (found) {
      setProblem(found);
      return;
    }
    const user = sessionStore.snapshot().user;
    if (!user) return;
    const body = ticketBody(values, loads, data.mechanics, now);
    if (!fixId) {
      onDone(ticketOutbox.enqueue(body, { id: user.id, name: user.name }));
      return;
    }
    if (!ticketOutbox.editablePayload(fixId)) {
      setProblem(texts.notFixable);
      return;
    }
    try {
      ticketOutbox.resubmit(fixId, body);
      onDone(fixId);
    } catch (error) {
      setProblem(error instanceof Error && error.message ? error.message : texts.saveFailed);
    }
  };

  return (
    <form
      className={styles.form}
      onSubmit={submit}
      noValidate
      aria-label={fixId ? 'Исправить заявку' : 'Новая заявка'}
    >
      <Select
        label="Объект"
        placeholder="Выберите объект"
        options={data.objects.map((o) => ({ value: o.id, label: o.title }))}
        value={values.objectId || undefined}
        onValueChange={(objectId) => {
          if (objectId !== values.objectId) set({ objectId, liftId: '' });
        }}
        hint="Объект обязателен. Лифт можно указать позже."
        required
      />
      <div className={styles.row}>
        <Select
          className={styles.grow}
          label="Лифт"
          placeholder="Не указан"
          disabled={!values.objectId || lifts.loading || lifts.failed}
          options={[
            { value: none, label: 'Не указан' },
            ...(lifts.lifts ?? []).map((l) => ({ value: l.id, label: liftOptionLabel(l) })),
          ]}
          value={values.liftId || none}
          onValueChange={(liftId) => set({ liftId: liftId === none ? '' : liftId })}
          error={lifts.failed ? texts.liftsFailed : undefined}
        />
        {lifts.failed && (
          <Button variant="secondary" onClick={lifts.retry}>
            Повторить загрузку
          </Button>
        )}
      </div>
      <fieldset className={styles.kinds}>
        <legend className={styles.legend}>Тип заявки</legend>
        {creatableKinds.map((kind) => (
          <label
            key={kind.value}
            className={styles.kind}
            data-checked={kind.value === values.kind || undefined}
          >
            <input
              type="radio"
              name={kindsName}
              value={kind.value}
              checked={kind.value === values.kind}
              onChange={() => set({ kind: kind.value })}
              // The hint describes the choice; the name is the kind's label alone.
              aria-labelledby={`${kindsName}-${kind.value}`}
              aria-describedby={`${kindsName}-${kind.value}-hint`}
            />
            <span id={`${kindsName}-${kind.value}`} className={styles.kindLabel}>
              {kind.label}
            </span>
            <span id={`${kindsName}-${kind.value}-hint`} className={styles.kindHint}>
              {kind.hint}
            </span>
          </label>
        ))}
      </fieldset>
      {incident && (
        <div className={styles.time}>
          <TextField
            label="Дата и время события"
            placeholder={timePlaceholder}
            value={values.eventText}
            onChange={(event) => {
              setTimeError('');
              set({ eventText: event.target.value });
            }}
            onBlur={() =>
              setTimeError(values.eventText.trim() && !parseEventTime(values.eventText) ? texts.badTime : '')
            }
            error={timeError || undefined}
            inputMode="numeric"
            autoComplete="off"
          />
          <div className={styles.shortcuts}>
            {timeShortcuts.map((s) => (
              <Button
                key={s.label}
                size="s"
                variant="secondary"
                onClick={() => {
                  setTimeError('');
                  set({ eventText: timeText(new Date(Date.now() - s.minutesAgo * 60_000)) });
                }}
              >
                {s.label}
              </Button>
            ))}
          </div>
        </div>
      )}
      <label className={styles.field}>
        <span className={styles.label}>Описание</span>
        <textarea
          className={styles.textarea}
          placeholder="Что произошло, на каком этаже, детали…"
          value={values.description}
          onChange={(event) => set({ description: event.target.value })}
          rows={4}
          required
        />
      </label>
      {data.mechanics && (
        <Select
          label="Механик"
          placeholder="Не назначен"
          options={[
            { value: none, label: 'Не назначен' },
            ...data.mechanics.map((m) => ({ value: m.id, label: m.name })),
          ]}
          value={values.mechanicId || none}
          onValueChange={(mechanicId) => set({ mechanicId: mechanicId === none ? '' : mechanicId })}
        />
      )}
      {problem && <InlineError message={problem} />}
      <div className={styles.actions}>
        {extraActions}
        <Button type="submit">{fixId ? 'Сохранить и отправить' : 'Создать заявку'}</Button>
      </div>
    </form>
  );
}
