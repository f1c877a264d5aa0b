// Closing planned inspections, one or a batch: one result and the same photos for every target.
// Targets closed before a failure are remembered, so "Завершить" again goes on with the rest.
import { useRef, useState } from 'react';
import { Button, Dialog, InlineError, useDialogAction } from '../../../core/ui';
import { pluralForm } from '../../../core/ui/plural';
import { inspectionErrorText, inspectionResult } from '../shared/inspectionRecords';
import { inspectionsApi, type InspectionOutcome } from '../shared/inspectionsApi';
import { OutcomeFields, type OutcomeValue } from './OutcomeFields';
import { usePhotoUploads } from './usePhotoUploads';
import styles from '../shared/journalList.module.css';

export type CompleteTarget =
  | { kind: 'record'; key: string; id: string }
  | { kind: 'occurrence'; key: string; assetId: string; period: string };

export const liftForms = ['лифт', 'лифта', 'лифтов'] as const;

export function completeTitle(n: number): string {
  return n === 1 ? 'Осмотр проведен' : `Осмотр: ${n} ${pluralForm(n, liftForms)}`;
}

/**
 * Closes the targets one by one, skipping those in `closed` (closed by an earlier press), and adds each
 * one closed to it; the first failure stops the run and is thrown.
 */
export async function completeInOrder(
  targets: readonly CompleteTarget[],
  closed: Set<string>,
  outcome: InspectionOutcome,
  onClosed: () => void,
): Promise<void> {
  for (const target of targets) {
    if (closed.has(target.key)) continue;
    if (target.kind === 'record') await inspectionsApi.completeRecords([target.id], outcome);
    else await inspectionsApi.completeOccurrence(target.assetId, target.period, outcome);
    closed.add(target.key);
    onClosed();
  }
}

export interface InspectionCompleteDialogProps {
  targets: readonly CompleteTarget[];
  onClose(): void;
  /** Some target was closed: the list reloads. */
  onChanged(): void;
}

export function InspectionCompleteDialog({ targets, onClose, onChanged }: InspectionCompleteDialogProps) {
  const [value, setValue] = useState<OutcomeValue>({ text: '', hasDefects: false });
  const uploads = usePhotoUploads();
  const closed = useRef(new Set<string>());
  const [closedCount, setClosedCount] = useState(0);
  const { saving, error, setError, run } = useDialogAction(inspectionErrorText);
  const busy = saving || uploads.uploading;

  const finish = async () => {
    const outcome = inspectionResult(value.text, value.hasDefects);
    if (!outcome.ok) {
      setError(outcome.error);
      return;
    }
    const body = {
      result: outcome.result,
      hasDefects: value.hasDefects,
      photos: uploads.photos,
      inspectedAt: new Date().toISOString(),
    };
    const before = closed.current.size;
    const completed = await run(async () => {
      await completeInOrder(targets, closed.current, body, () => setClosedCount(closed.current.size));
      onChanged();
      onClose();
    });
    // Rows closed before the failure are closed: the list shows them so.
    if (!completed && closed.current.size > before) onChanged();
  };

  const status = uploads.uploading
    ? 'Загрузка фото…'
    : uploads.photos.length
      ? `Фото: ${uploads.photos.length}`
      : '';
  const done = closedCount > 0 ? ` Выполнено: ${closedCount}` : '';
  return (
    <Dialog
      open
      onOpenChange={(open) => !open && !busy && onClose()}
      dismissible={!busy}
      title={completeTitle(targets.length)}
      description={
        targets.length > 1 ? 'Один результат и фотографии будут записаны выбранным лифтам.' : undefined
      }
      footer={
        <>
          <Button variant="secondary" onClick={onClose} disabled={busy}>
            Отмена
          </Button>
          <Button onClick={() => void finish()} loading={saving} disabled={busy}>
            Завершить
          </Button>
        </>
      }
    >
      <div className={styles.fields}>
        <OutcomeFields value={value} onChange={setValue} uploads={uploads} disabled={saving} />
        {(status || done) && (
          <p className={styles.muted} role="status">
            {`${status}${done}`.trim()}
          </p>
        )}
        {(error || uploads.error) && <InlineError message={error ?? uploads.error ?? ''} />}
      </div>
    </Dialog>
  );
}
