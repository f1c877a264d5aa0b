// The one note about what was done with the defects a done inspection found.
import { useState } from 'react';
import { inspectionsApi } from '../shared/inspectionsApi';
import { RecordActionDialog } from './RecordActionDialog';
import styles from '../shared/journalList.module.css';

export function RemedyDialog({ id, onClose, onChanged }: { id: string; onClose(): void; onChanged(): void }) {
  const [note, setNote] = useState('');
  return (
    <RecordActionDialog
      title="Отметка об устранении"
      actionLabel="Сохранить"
      ready={Boolean(note.trim())}
      action={() => inspectionsApi.remedy(id, note)}
      onClose={onClose}
      onChanged={onChanged}
    >
      <label className={styles.fieldLabel}>
        Что сделано
        <textarea
          className={styles.textarea}
          value={note}
          onChange={(e) => setNote(e.target.value)}
          required
        />
      </label>
    </RecordActionDialog>
  );
}
