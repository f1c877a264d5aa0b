// "Редактировать заявку": the ticket's data, its status and deletion, for managers. The save is a
// guarded update computed from the copy the form was opened with, so a form that went stale (someone
// accepted the ticket meanwhile) is refused instead of undoing that change.
import { useId, useMemo, useState } from 'react';
import { ApiError } from '../../../../../core/api';
import { Button, ConfirmDialog, Dialog, InlineError, Select, TextField } from '../../../../../core/ui';
import { liftName, liftOptionLabel } from '../../form/ticketFormModel';
import { useFormData, useObjectLifts } from '../../form/useFormData';
import type { Ticket } from '../../ticketRecord';
import { ticketsApi } from '../../ticketsApi';
import { ticketStore } from '../../ticketsRuntime';
import { isIncidentKind } from '../../vocabulary';
import type { ActionHost } from '../contract';
import styles from '../report/pieces.module.css';
import {
  editorPatch,
  editorTexts,
  editorValues,
  incidentWords,
  kindOptions,
  statusOptions,
  type EditorValues,
} from './editorModel';

const none = 'none';
/** Above this many mechanics the list gets a search field. */
const searchFrom = 7;

export interface TicketEditorProps {
  host: ActionHost;
  open: boolean;
  onOpenChange(open: boolean): void;
  /** The ticket is gone: the screen leaves. */
  onDeleted(): void;
}

export function TicketEditor({ host, open, onOpenChange, onDeleted }: TicketEditorProps) {
  if (!open) return null;
  return <EditorForm host={host} onClose={() => onOpenChange(false)} onDeleted={onDeleted} />;
}

function EditorForm({ host, onClose, onDeleted }: { host: ActionHost; onClose(): void; onDeleted(): void }) {
  // The copy the form starts from; a save is refused when the ticket has changed since.
  const [base] = useState<Ticket>(host.ticket);
  const [values, setValues] = useState<EditorValues>(() => editorValues(base));
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [confirmRemove, setConfirmRemove] = useState(false);
  const [search, setSearch] = useState('');
  const data = useFormData();
  const lifts = useObjectLifts(values.objectId);
  const descriptionId = useId();
  const { rights } = host;

  const set = (patch: Partial<EditorValues>) => {
    setError(null);
    setValues((v) => ({ ...v, ...patch }));
  };

  const objectOptions = useMemo(() => {
    const options = data.objects.map((o) => ({ value: o.id, label: o.title }));
    if (base.objectId && !options.some((o) => o.value === base.objectId)) {
      options.push({ value: base.objectId, label: base.objectName || 'Объект' });
    }
    return options;
  }, [data.objects, base]);

  const liftOptions = useMemo(() => {
    const options = (lifts.lifts ?? []).map((l) => ({ value: l.id, label: liftOptionLabel(l) }));
    if (values.liftId && values.liftId === base.liftId && !options.some((o) => o.value === base.liftId)) {
      options.push({ value: base.liftId, label: base.liftName || 'Лифт' });
    }
    return [{ value: none, label: 'Не указан' }, ...options];
  }, [lifts.lifts, values.liftId, base]);

  const mechanics = useMemo(() => {
    const list = [...(data.mechanics ?? [])];
    if (base.assignedMechanicId && !list.some((m) => m.id === base.assignedMechanicId)) {
      list.push({
        id: base.assignedMechanicId,
        name: base.assignedMechanicName || editorTexts.assignedNameless,
      });
    }
    return list;
  }, [data.mechanics, base]);
  const shownMechanics =
    mechanics.length >= searchFrom && search.trim()
      ? mechanics.filter(
          (m) => m.id === values.mechanicId || m.name.toLowerCase().includes(search.trim().toLowerCase()),
        )
      : mechanics;

  const words = isIncidentKind(values.kind) ? incidentWords(values.kind) : null;

  const save = async () => {
    setSaving(true);
    setError(null);
    const chosenLift = (lifts.lifts ?? []).find((l) => l.id === values.liftId);
    const patch = editorPatch(values, {
      base,
      objectTitle: data.objects.find((o) => o.id === values.objectId)?.title ?? null,
      liftName: chosenLift ? liftName(chosenLift) : undefined,
      assign: rights.assign,
      mechanicName: mechanics.find((m) => m.id === values.mechanicId)?.name ?? null,
    });
    const result = await host.guardedUpdate(
      (fresh) =>
        fresh.updatedAt !== base.updatedAt
          ? { refusal: editorTexts.stale }
          : { ...patch, expectedUpdatedAt: base.updatedAt },
      editorTexts.failed,
    );
    setSaving(false);
    if (!result.ok) return setError(result.message);
    onClose();
  };

  const remove = async () => {
    try {
      await ticketsApi.remove(base.id);
    } catch (failure) {
      // Gone already is what was asked for.
      if (!(failure instanceof ApiError && failure.status === 404)) throw new Error(editorTexts.removeFailed);
    }
    ticketStore.removeIds([base.id]);
    onDeleted();
  };

  const timeFields = (which: 'event' | 'resolution', word: string) => {
    const dateKey = which === 'event' ? 'eventDate' : 'resolutionDate';
    const clockKey = which === 'event' ? 'eventClock' : 'resolutionClock';
    return (
      <div className={styles.row}>
        <TextField
          type="date"
          label={`Дата ${word}`}
          value={values[dateKey]}
          onChange={(e) => set({ [dateKey]: e.target.value, ...(e.target.value ? {} : { [clockKey]: '' }) })}
        />
        <TextField
          type="time"
          label={`Время ${word}`}
          step={60}
          lang="ru-RU"
          disabled={!values[dateKey]}
          value={values[clockKey]}
          onChange={(e) => set({ [clockKey]: e.target.value })}
        />
      </div>
    );
  };

  return (
    <Dialog
      open
      onOpenChange={(next) => !next && !saving && onClose()}
      title={editorTexts.title}
      description={`№ ${base.shortId} · ${base.objectName || 'Объект не указан'}`}
      size="l"
      footer={
        <>
          <Button variant="secondary" disabled={saving} onClick={onClose}>
            Отмена
          </Button>
          <Button
            loading={saving}
            disabled={values.description.trim() === '' || host.busy}
            onClick={() => void save()}
          >
            Сохранить
          </Button>
        </>
      }
    >
      <form
        className={styles.form}
        aria-label={editorTexts.title}
        onSubmit={(event) => {
          event.preventDefault();
          if (values.description.trim()) void save();
        }}
      >
        <Select
          label="Объект"
          placeholder="Выберите объект"
          options={objectOptions}
          value={values.objectId || undefined}
          onValueChange={(objectId) => objectId !== values.objectId && set({ objectId, liftId: '' })}
        />
        <Select
          label="Лифт"
          placeholder={values.objectId ? 'Не указан' : editorTexts.liftFirst}
          disabled={!values.objectId || lifts.loading}
          options={values.objectId ? liftOptions : []}
          value={values.objectId ? values.liftId || none : undefined}
          onValueChange={(liftId) => set({ liftId: liftId === none ? '' : liftId })}
        />
        {mechanics.length >= searchFrom && rights.assign && (
          <TextField
            type="search"
            label="Поиск механика"
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
        )}
        <Select
          label="Механик"
          placeholder="Не назначен"
          disabled={!rights.assign}
          options={[
            { value: none, label: 'Не назначен' },
            ...shownMechanics.map((m) => ({ value: m.id, label: m.name })),
          ]}
          value={values.mechanicId || none}
          onValueChange={(mechanicId) => set({ mechanicId: mechanicId === none ? '' : mechanicId })}
        />
        <Select
          label="Тип заявки"
          options={kindOptions(base.ticketType)}
          value={values.kind}
          onValueChange={(kind) => set({ kind })}
        />
        <div className={styles.item}>
          <label className={styles.label} htmlFor={descriptionId}>
            Описание
          </label>
          <textarea
            id={descriptionId}
            className={styles.textarea}
            required
            value={values.description}
            onChange={(e) => set({ description: e.target.value })}
          />
        </div>
        {words && timeFields('event', words.start)}
        {words && timeFields('resolution', words.end)}
        {(rights.manage || rights.remove) && (
          <details className={styles.more}>
            <summary>Дополнительно</summary>
            <div className={styles.form}>
              {rights.manage && (
                <Select
                  label="Статус заявки"
                  options={statusOptions}
                  value={values.status}
                  onValueChange={(status) => set({ status })}
                />
              )}
              {rights.remove && (
                <div>
                  <Button variant="danger" disabled={saving} onClick={() => setConfirmRemove(true)}>
                    Удалить заявку
                  </Button>
                </div>
              )}
            </div>
          </details>
        )}
        {error && <InlineError message={error} />}
      </form>
      <ConfirmDialog
        open={confirmRemove}
        onOpenChange={setConfirmRemove}
        title={editorTexts.removeTitle}
        confirmLabel="Удалить"
        tone="danger"
        onConfirm={remove}
      />
    </Dialog>
  );
}
