// The one note about what was done with the defects a done inspection found.
import { useState } from 'react';
import { Button, Dialog, InlineError, useDialogAction } from '../../../core/ui';
import { inspectionErrorText } from '../shared/inspectionRecords';
import { inspectionsApi } from '../shared/inspectionsApi';
import styles from './inspections.module.css';

export function RemedyDialog({ id, onClose, onChanged }: { id: string; onClose(): void; onChanged(): void }) {
  const [note, setNote] = useState('');
  const { saving, error, run } = useDialogAction(inspectionErrorText);
  const submit = () =>
    run(async () => {
      await inspectionsApi.remedy(id, note);
      onChanged();
      onClose();
    });
  return (
    <Dialog
      open
      onOpenChange={(open) => !open && !saving && onClose()}
      title="Отметка об устранении"
      footer={
        <>
          <Button variant="secondary" onClick={onClose} disabled={saving}>
            Отмена
          </Button>
          <Button onClick={() => void submit()} loading={saving} disabled={!note.trim()}>
            Сохранить
          </Button>
        </>
      }
    >
      <div className={styles.fields}>
        <label className={styles.fieldLabel}>
          Что сделано
          <textarea
            className={styles.textarea}
            value={note}
            onChange={(e) => setNote(e.target.value)}
            required
          />
        </label>
        {error && <InlineError message={error} />}
      </div>
    </Dialog>
  );
}
