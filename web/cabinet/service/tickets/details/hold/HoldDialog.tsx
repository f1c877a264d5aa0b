// "Причины приостановки": pauses the work with the chosen reasons written into the report.
import { useState } from 'react';
import { Button, Checkbox, Dialog, InlineError, TextField } from '../../../../../core/ui';
import type { ActionHost } from '../contract';
import { fieldActionsOpen } from '../report/freshChecks';
import styles from '../report/pieces.module.css';
import {
  appendParagraph,
  holdParagraph,
  holdReasonLabels,
  pauseReasons,
  type PauseReason,
} from '../report/reportParagraphs';

export const holdTexts = {
  title: 'Причины приостановки',
  done: 'Работы приостановлены',
  missing: 'Выберите причины приостановки. Для «Другое» укажите причину.',
  refused: 'Работы по заявке недоступны для изменения. Обновите ее.',
  failed: 'Не удалось сохранить изменения. Повторите.',
} as const;

/** The reasons as the report lists them; null while the choice is incomplete. */
export function holdChoice(chosen: readonly PauseReason[], other: string): string[] | null {
  if (chosen.length === 0) return null;
  if (chosen.includes('other') && other.trim() === '') return null;
  return holdReasonLabels(chosen, other);
}

export function HoldDialog({
  host,
  open,
  onOpenChange,
}: {
  host: ActionHost;
  open: boolean;
  onOpenChange(open: boolean): void;
}) {
  const [chosen, setChosen] = useState<PauseReason[]>([]);
  const [other, setOther] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const labels = holdChoice(chosen, other);

  const close = () => {
    setChosen([]);
    setOther('');
    setError(null);
    onOpenChange(false);
  };

  const save = async () => {
    if (!labels) return setError(holdTexts.missing);
    setSaving(true);
    setError(null);
    const manage = host.rights.manage;
    const result = await host.guardedUpdate(
      (fresh) =>
        fieldActionsOpen(fresh, manage)
          ? {
              completionReport: appendParagraph(fresh.completionReport, holdParagraph(labels)),
              status: 'waiting',
              timelineEventTitle: holdTexts.done,
            }
          : { refusal: holdTexts.refused },
      holdTexts.failed,
    );
    setSaving(false);
    if (!result.ok) return setError(result.message);
    close();
    host.showResult(holdTexts.done);
  };

  const toggle = (reason: PauseReason, on: boolean) =>
    setChosen((list) => (on ? [...list, reason] : list.filter((r) => r !== reason)));

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => (next ? onOpenChange(true) : !saving && close())}
      title={holdTexts.title}
      footer={
        <>
          <Button variant="secondary" disabled={saving} onClick={close}>
            Отмена
          </Button>
          <Button loading={saving} disabled={!labels || host.busy} onClick={() => void save()}>
            Приостановить работы
          </Button>
        </>
      }
    >
      <div className={styles.form}>
        <fieldset className={styles.fieldset}>
          <legend className={styles.legend}>Причины</legend>
          {pauseReasons.map((reason) => (
            <Checkbox
              key={reason.value}
              label={reason.label}
              checked={chosen.includes(reason.value)}
              onCheckedChange={(checked) => toggle(reason.value, checked === true)}
            />
          ))}
        </fieldset>
        {chosen.includes('other') && (
          <TextField label="Причина" required value={other} onChange={(e) => setOther(e.target.value)} />
        )}
        {!labels && chosen.length > 0 && <p className={styles.muted}>{holdTexts.missing}</p>}
        {error && <InlineError message={error} />}
      </div>
    </Dialog>
  );
}
