// The one dialog of machine rooms and their key sets: add or edit either.
import { useMemo, useRef, useState, type ChangeEvent } from 'react';
import { fileUrl, submissionKeys } from '../../../core/api';
import {
  Button,
  Checkbox,
  Dialog,
  IconButton,
  IconClose,
  IconPlus,
  InlineError,
  Select,
  TextField,
  useDialogAction,
} from '../../../core/ui';
import { liftTitle } from '../shared/liftValues';
import {
  keySetStateLabels,
  machineRoomKindLabels,
  type KeySetRecord,
  type KeySetState,
  type LiftRecord,
  type MachineRoomKind,
  type MachineRoomRecord,
} from '../shared/registry';
import { textOrNull } from './liftForms';
import { objectsApi, type KeySetFields } from './objectsApi';
import { roomLabelRequired, saveRoom, type RoomSaveSession } from './roomSave';
import { errorText } from '../shared/useLoad';
import styles from './registry.module.css';

export type RoomDialogTarget =
  | { kind: 'room'; room: MachineRoomRecord | null }
  | { kind: 'set'; roomId: string; set: KeySetRecord | null };

export interface MachineRoomDialogProps {
  objectId: string;
  lifts: readonly LiftRecord[];
  target: RoomDialogTarget;
  onClose(): void;
  /** After a save: the room to open. */
  onSaved(roomId: string): void;
}

const saveFailed = 'Не удалось сохранить изменения. Повторите.';
const setLabelRequired = 'Укажите название комплекта.';
const photoFailed = 'Не удалось загрузить фото. Повторите.';

const roomKinds = Object.entries(machineRoomKindLabels).map(([value, label]) => ({ value, label }));
const setStates = Object.entries(keySetStateLabels).map(([value, label]) => ({ value, label }));

export function MachineRoomDialog({ objectId, lifts, target, onClose, onSaved }: MachineRoomDialogProps) {
  const { saving, error, setError, run } = useDialogAction((failure) => errorText(failure, saveFailed));
  const [uploading, setUploading] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);
  // One dialog, one session: the created room's id and the keys of its submissions.
  const session = useRef<RoomSaveSession>({
    roomId: target.kind === 'room' && target.room ? String(target.room.id) : null,
    keyFor: submissionKeys(),
  });
  const room = target.kind === 'room' ? target.room : null;
  const set = target.kind === 'set' ? target.set : null;
  const [roomForm, setRoomForm] = useState({
    label: room?.label ?? '',
    kind: (room?.kind ?? 'machine') as MachineRoomKind,
    entrance: room?.entrance ?? '',
    floorLabel: room?.floorLabel ?? '',
    addressOverride: room?.addressOverride ?? '',
    note: room?.note ?? '',
    photos: room?.photos ?? [],
    liftIds: new Set((room?.lifts ?? []).map((lift) => String(lift.id))),
  });
  const [setForm, setSetForm] = useState({
    label: set?.label ?? '',
    keysCount: String(set?.keysCount ?? 1),
    opens: (set?.opens ?? []).join(', '),
    storage: set?.storage ?? '',
    state: (set?.state ?? 'active') as KeySetState,
  });

  const title =
    target.kind === 'room'
      ? room
        ? 'Изменить помещение'
        : 'Добавить помещение'
      : set
        ? 'Изменить комплект'
        : 'Добавить комплект';

  const uploadPhotos = async (event: ChangeEvent<HTMLInputElement>) => {
    const files = Array.from(event.target.files ?? []);
    event.target.value = '';
    if (files.length === 0) return;
    setUploading(true);
    setError(null);
    try {
      // One at a time; a failure stops the rest of this selection.
      for (const file of files) {
        const key = await objectsApi.uploadPhoto(file);
        if (!key) throw new Error(photoFailed);
        setRoomForm((form) => ({ ...form, photos: [...form.photos, key] }));
      }
    } catch (failure) {
      setError(errorText(failure, photoFailed));
    } finally {
      setUploading(false);
    }
  };

  const save = async () => {
    setError(null);
    if (target.kind === 'room' && !roomForm.label.trim()) return setError(roomLabelRequired);
    if (target.kind === 'set' && !setForm.label.trim()) return setError(setLabelRequired);
    await run(async () => {
      if (target.kind === 'room') {
        const id = await saveRoom(
          objectsApi,
          objectId,
          {
            fields: {
              label: roomForm.label.trim(),
              kind: roomForm.kind,
              entrance: textOrNull(roomForm.entrance),
              floorLabel: textOrNull(roomForm.floorLabel),
              addressOverride: textOrNull(roomForm.addressOverride),
              note: textOrNull(roomForm.note),
              photos: roomForm.photos,
            },
            liftIds: lifts.map((lift) => String(lift.id)).filter((id) => roomForm.liftIds.has(id)),
          },
          session.current,
        );
        onSaved(id);
      } else {
        const count = Number.parseInt(setForm.keysCount, 10);
        const fields: KeySetFields = {
          label: setForm.label.trim(),
          keysCount: Number.isFinite(count) && count >= 1 ? count : 1,
          opens: setForm.opens
            .split(',')
            .map((part) => part.trim())
            .filter(Boolean),
          storage: textOrNull(setForm.storage),
          state: setForm.state,
        };
        if (set) await objectsApi.updateKeySet(String(set.id), fields);
        else
          await objectsApi.createKeySet(
            target.roomId,
            fields,
            session.current.keyFor({ roomId: target.roomId, fields }),
          );
        onSaved(target.roomId);
      }
    });
  };

  const liftChoices = useMemo(
    () => lifts.map((lift) => ({ id: String(lift.id), label: liftTitle(lift) })),
    [lifts],
  );

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && !saving && onClose()}
      dismissible={!saving}
      title={title}
      size="l"
      footer={
        <>
          <Button variant="secondary" disabled={saving} onClick={onClose}>
            Отмена
          </Button>
          <Button
            loading={saving}
            loadingLabel="Сохранение…"
            disabled={uploading}
            onClick={() => void save()}
          >
            Сохранить
          </Button>
        </>
      }
    >
      <form
        className={styles.form}
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          if (!uploading) void save();
        }}
      >
        {target.kind === 'room' ? (
          <>
            <TextField
              label="Название помещения"
              value={roomForm.label}
              onChange={(e) => setRoomForm({ ...roomForm, label: e.target.value })}
              autoFocus
            />
            <div className={styles.formGrid}>
              <Select
                label="Вид помещения"
                options={roomKinds}
                value={roomForm.kind}
                onValueChange={(value) => setRoomForm({ ...roomForm, kind: value as MachineRoomKind })}
              />
              <TextField
                label="Подъезд"
                value={roomForm.entrance}
                onChange={(e) => setRoomForm({ ...roomForm, entrance: e.target.value })}
              />
              <TextField
                label="Этаж"
                value={roomForm.floorLabel}
                onChange={(e) => setRoomForm({ ...roomForm, floorLabel: e.target.value })}
              />
            </div>
            <TextField
              label="Уточнение адреса"
              value={roomForm.addressOverride}
              onChange={(e) => setRoomForm({ ...roomForm, addressOverride: e.target.value })}
            />
            <label className={styles.fieldLabel}>
              Описание
              <textarea
                className={styles.textarea}
                value={roomForm.note}
                onChange={(e) => setRoomForm({ ...roomForm, note: e.target.value })}
              />
            </label>
            <div className={styles.fieldLabel}>
              <span id="room-photos-label">Фото помещения</span>
              <div className={styles.photos} role="group" aria-labelledby="room-photos-label">
                {roomForm.photos.map((key, index) => (
                  <span key={key} className={styles.photo}>
                    <img src={fileUrl(key)} alt={`Фото помещения ${index + 1}`} />
                    <IconButton
                      className={styles.photoRemove}
                      size="s"
                      variant="secondary"
                      tooltip={false}
                      label={`Удалить фото ${index + 1}`}
                      icon={<IconClose size={14} />}
                      onClick={() =>
                        setRoomForm((form) => ({
                          ...form,
                          photos: form.photos.filter((_, i) => i !== index),
                        }))
                      }
                    />
                  </span>
                ))}
              </div>
              <input
                ref={fileInput}
                className={styles.fileInput}
                type="file"
                accept="image/*"
                multiple
                tabIndex={-1}
                aria-label="Фото помещения"
                disabled={uploading || saving}
                onChange={(event) => void uploadPhotos(event)}
              />
              <Button
                className={styles.start}
                variant="secondary"
                size="s"
                icon={<IconPlus size={16} />}
                loading={uploading}
                loadingLabel="Загрузка фото…"
                disabled={saving}
                onClick={() => fileInput.current?.click()}
              >
                Добавить фото
              </Button>
            </div>
            {liftChoices.length > 0 && (
              <fieldset className={styles.fieldset}>
                <legend className={styles.fieldLabel}>Лифты помещения</legend>
                {liftChoices.map((lift) => (
                  <Checkbox
                    key={lift.id}
                    label={lift.label}
                    checked={roomForm.liftIds.has(lift.id)}
                    onCheckedChange={(checked) =>
                      setRoomForm((form) => {
                        const liftIds = new Set(form.liftIds);
                        if (checked === true) liftIds.add(lift.id);
                        else liftIds.delete(lift.id);
                        return { ...form, liftIds };
                      })
                    }
                  />
                ))}
              </fieldset>
            )}
          </>
        ) : (
          <>
            <TextField
              label="Название комплекта"
              value={setForm.label}
              onChange={(e) => setSetForm({ ...setForm, label: e.target.value })}
              autoFocus
            />
            <div className={styles.formGrid}>
              <TextField
                label="Количество ключей"
                type="number"
                min={1}
                inputMode="numeric"
                value={setForm.keysCount}
                onChange={(e) => setSetForm({ ...setForm, keysCount: e.target.value })}
              />
              <TextField
                label="Место хранения"
                value={setForm.storage}
                onChange={(e) => setSetForm({ ...setForm, storage: e.target.value })}
              />
            </div>
            <TextField
              label="Что открывает"
              hint="Через запятую"
              value={setForm.opens}
              onChange={(e) => setSetForm({ ...setForm, opens: e.target.value })}
            />
            <Select
              label="Состояние комплекта"
              options={setStates}
              value={setForm.state}
              onValueChange={(value) => setSetForm({ ...setForm, state: value as KeySetState })}
              hint="Состояние комплекта не закрывает выдачу. Утеря не оформляется возвратом."
            />
          </>
        )}
        <button type="submit" hidden aria-hidden tabIndex={-1} />
        {error && <InlineError className={styles.formError} message={error} />}
      </form>
    </Dialog>
  );
}
