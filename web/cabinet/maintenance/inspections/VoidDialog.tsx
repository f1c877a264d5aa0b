// Voiding a done inspection: the row stays in the journal, struck through, with its reason.
import { useState } from 'react';
import { Button, Dialog, InlineError, Select, useDialogAction } from '../../../core/ui';
import { inspectionErrorText, voidReasons } from '../shared/inspectionRecords';
import { inspectionsApi } from '../shared/inspectionsApi';
import styles from './inspections.module.css';

export function VoidDialog({ id, onClose, onChanged }: { id: string; onClose(): void; onChanged(): void }) {
  const [reason, setReason] = useState('');
  const { saving, error, run } = useDialogAction(inspectionErrorText);
  const submit = () =>
    run(async () => {
      await inspectionsApi.void([id], reason);
      onChanged();
      onClose();
    });
  return (
    <Dialog
      open
      onOpenChange={(open) => !open && !saving && onClose()}
      title="Аннулировать осмотр"
      description="Строка останется в журнале зачеркнутой, причина напечатается рядом."
      footer={
        <>
          <Button variant="secondary" onClick={onClose} disabled={saving}>
            Отмена
          </Button>
          <Button variant="danger" onClick={() => void submit()} loading={saving} disabled={!reason}>
            Аннулировать
          </Button>
        </>
      }
    >
      <div className={styles.fields}>
        <Select
          label="Причина"
          options={voidReasons.map((r) => ({ value: r, label: r }))}
          value={reason || undefined}
          onValueChange={setReason}
          placeholder="Выберите причину"
        />
        {error && <InlineError message={error} />}
      </div>
    </Dialog>
  );
}
