// Voiding a done inspection: the row stays in the journal, struck through, with its reason.
import { useState } from 'react';
import { Select } from '../../../core/ui';
import { voidReasons } from '../shared/inspectionRecords';
import { inspectionsApi } from '../shared/inspectionsApi';
import { RecordActionDialog } from './RecordActionDialog';

export function VoidDialog({ id, onClose, onChanged }: { id: string; onClose(): void; onChanged(): void }) {
  const [reason, setReason] = useState('');
  return (
    <RecordActionDialog
      title="Аннулировать осмотр"
      description="Строка останется в журнале зачеркнутой, причина напечатается рядом."
      actionLabel="Аннулировать"
      tone="danger"
      ready={Boolean(reason)}
      action={() => inspectionsApi.void([id], reason)}
      onClose={onClose}
      onChanged={onChanged}
    >
      <Select
        label="Причина"
        options={voidReasons.map((r) => ({ value: r, label: r }))}
        value={reason || undefined}
        onValueChange={setReason}
        placeholder="Выберите причину"
      />
    </RecordActionDialog>
  );
}
