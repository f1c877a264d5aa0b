// A proposed ticket made without an object gets one before it is approved.
import { useEffect, useState } from 'react';
import { Button, Dialog, InlineError, Select, Spinner } from '../../../../core/ui';
import { objectsApi } from '../../../maintenance/objects';
import type { Ticket } from '../ticketRecord';
import { ticketsApi } from '../ticketsApi';
import styles from '../workspace/workspace.module.css';

interface ObjectChoice {
  id: string;
  title: string;
  /** More than one building or entrance: the dispatcher should say which. */
  ambiguous: boolean;
}

export function ObjectPickerDialog({
  ticket,
  onClose,
  onPlaced,
}: {
  ticket: Ticket;
  onClose(): void;
  /** The ticket with its object, ready to be approved. */
  onPlaced(ticket: Ticket): void;
}) {
  const [objects, setObjects] = useState<ObjectChoice[] | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [chosen, setChosen] = useState('');
  const [saving, setSaving] = useState(false);
  const [failure, setFailure] = useState('');

  const [attempt, setAttempt] = useState(0);
  useEffect(() => {
    let current = true;
    objectsApi.list().then(
      (list) => {
        if (!current) return;
        setObjects(
          list.map((o) => ({
            id: String(o.id),
            title: o.title,
            ambiguous: (o.buildingsCount ?? 0) > 1 || (o.entrancesCount ?? 0) > 1,
          })),
        );
      },
      () => current && setLoadFailed(true),
    );
    return () => {
      current = false;
    };
  }, [attempt]);
  const reload = () => {
    setLoadFailed(false);
    setObjects(null);
    setAttempt((n) => n + 1);
  };

  const object = objects?.find((o) => o.id === chosen);
  const accept = async () => {
    if (!object) return;
    setSaving(true);
    setFailure('');
    try {
      const placed = await ticketsApi.update(ticket.id, { objectId: object.id, objectName: object.title });
      onPlaced(placed);
    } catch {
      setFailure('Не удалось назначить объект.');
      setSaving(false);
    }
  };

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      title="Выберите объект"
      description={`Заявка №${ticket.shortId} создана без объекта. Укажите объект перед принятием.`}
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            Отмена
          </Button>
          <Button onClick={() => void accept()} disabled={!object} loading={saving}>
            Принять
          </Button>
        </>
      }
    >
      {loadFailed ? (
        <div className={styles.pickerState}>
          <InlineError message="Не удалось загрузить объекты. Повторите загрузку" />
          <Button variant="secondary" size="s" onClick={reload}>
            Повторить загрузку объектов
          </Button>
        </div>
      ) : objects === null ? (
        <Spinner size="m" label="Загрузка объектов…" />
      ) : (
        <Select
          label="Объект"
          placeholder="Выберите объект"
          value={chosen || undefined}
          onValueChange={setChosen}
          options={objects.map((o) => ({ value: o.id, label: o.title }))}
        />
      )}
      {object?.ambiguous && (
        <div className={styles.pickerNotice} role="note">
          <strong>Уточните корпус и подъезд</strong>
          <span>У объекта несколько корпусов или подъездов.</span>
        </div>
      )}
      {failure && <InlineError message={failure} />}
    </Dialog>
  );
}
