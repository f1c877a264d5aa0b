// Changes what the Service API refused in a local ticket and sends it again under its id.
import { useState } from 'react';
import { Button, Dialog, TextField } from '../../../../core/ui';
import { ticketOutbox } from '../ticketsRuntime';

export function FixDialog({ id, onClose }: { id: string; onClose: () => void }) {
  const [payload] = useState(() => ticketOutbox.editablePayload(id));
  const [description, setDescription] = useState(payload?.description ?? '');
  const [failure, setFailure] = useState('');
  if (!payload) return null;
  const send = () => {
    try {
      ticketOutbox.resubmit(id, { ...payload, description });
      onClose();
    } catch (error) {
      setFailure(error instanceof Error ? error.message : String(error));
    }
  };
  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      title="Исправить заявку"
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            Отмена
          </Button>
          <Button onClick={send}>Отправить</Button>
        </>
      }
    >
      <TextField
        label="Описание"
        value={description}
        onChange={(event) => setDescription(event.target.value)}
        error={failure || undefined}
      />
    </Dialog>
  );
}
