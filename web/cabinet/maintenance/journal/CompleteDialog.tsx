// "Завершить ТО": the selected due rows are closed one by one with one report; a failure does not stop
// the rest, and the counts are reported.
import { useRef, useState } from 'react';
import { newRequestKey } from '../../../core/api';
import { Button, Dialog, toast } from '../../../core/ui';
import { recordDateLabel } from '../../../core/ui/dateLabels';
import { maintenanceErrorText } from '../shared/maintenanceErrorText';
import { maintenanceRecordsApi } from '../shared/maintenanceRecordsApi';
import type { JournalRow } from './journalRows';
import styles from '../shared/dialogs.module.css';

export function completionText(done: number, lastFailure: unknown | null): string {
  if (lastFailure === null) return `Завершено записей: ${done}`;
  return `Завершено записей: ${done}. ${maintenanceErrorText(lastFailure, 'Часть записей закрыть не удалось')}`;
}

export function CompleteDialog({
  rows,
  liftLabel,
  onClose,
  onDone,
}: {
  rows: readonly JournalRow[];
  liftLabel(row: JournalRow): string;
  onClose(): void;
  onDone(): void;
}) {
  const [report, setReport] = useState('');
  const [busy, setBusy] = useState(false);
  // One key per plan work for the dialog's life: a second try replays what the first one wrote.
  const keys = useRef(new Map<string, string>());

  const finish = async () => {
    setBusy(true);
    const text = report.trim();
    let done = 0;
    let lastFailure: unknown | null = null;
    for (const row of rows) {
      try {
        if (row.record) {
          await maintenanceRecordsApi.save(row.record.id, {
            status: 'completed',
            ...(text ? { report: text } : {}),
          });
        } else {
          let key = keys.current.get(row.key);
          if (!key) keys.current.set(row.key, (key = newRequestKey()));
          await maintenanceRecordsApi.completeOccurrence(
            { assetId: row.liftId, period: row.period, ...(text ? { report: text } : {}) },
            key,
          );
        }
        done += 1;
      } catch (failure) {
        lastFailure = failure;
      }
    }
    setBusy(false);
    toast.show({
      tone: lastFailure === null ? 'success' : 'danger',
      text: completionText(done, lastFailure),
    });
    onDone();
    onClose();
  };

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && !busy && onClose()}
      dismissible={!busy}
      title="Завершить ТО"
      description={`Записей: ${rows.length}`}
      footer={
        <>
          <Button variant="secondary" onClick={onClose} disabled={busy}>
            Отмена
          </Button>
          <Button onClick={() => void finish()} loading={busy}>
            Завершить
          </Button>
        </>
      }
    >
      <div className={styles.fields}>
        <ul className={styles.list}>
          {rows.map((row) => (
            <li key={row.key}>
              <div>{liftLabel(row)}</div>
              <div className={styles.muted}>{`${row.work} · ${recordDateLabel(row.date)}`}</div>
            </li>
          ))}
        </ul>
        <label className={styles.fieldLabel}>
          Отчет по ТО
          <textarea
            className={styles.textarea}
            placeholder="Опишите выполненные работы…"
            value={report}
            onChange={(e) => setReport(e.target.value)}
          />
        </label>
        <p className={styles.muted}>
          Отчет попадет в каждую из выбранных записей. Фото прикладываются в самой записи.
        </p>
      </div>
    </Dialog>
  );
}
