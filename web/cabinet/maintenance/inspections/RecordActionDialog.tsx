// One write on a done inspection, asked for in a small dialog: a field, cancel and the action.
import type { ReactNode } from 'react';
import { Button, Dialog, InlineError, useDialogAction } from '../../../core/ui';
import { inspectionErrorText } from '../shared/inspectionRecords';
import styles from '../shared/journalList.module.css';

export interface RecordActionDialogProps {
  title: string;
  description?: string;
  actionLabel: string;
  tone?: 'primary' | 'danger';
  /** False while the field is not filled in. */
  ready: boolean;
  action(): Promise<unknown>;
  onClose(): void;
  onChanged(): void;
  children: ReactNode;
}

export function RecordActionDialog({
  title,
  description,
  actionLabel,
  tone = 'primary',
  ready,
  action,
  onClose,
  onChanged,
  children,
}: RecordActionDialogProps) {
  const { saving, error, run } = useDialogAction(inspectionErrorText);
  const submit = () =>
    run(async () => {
      await action();
      onChanged();
      onClose();
    });
  return (
    <Dialog
      open
      onOpenChange={(open) => !open && !saving && onClose()}
      title={title}
      description={description}
      footer={
        <>
          <Button variant="secondary" onClick={onClose} disabled={saving}>
            Отмена
          </Button>
          <Button variant={tone} onClick={() => void submit()} loading={saving} disabled={!ready}>
            {actionLabel}
          </Button>
        </>
      }
    >
      <div className={styles.fields}>
        {children}
        {error && <InlineError message={error} />}
      </div>
    </Dialog>
  );
}
