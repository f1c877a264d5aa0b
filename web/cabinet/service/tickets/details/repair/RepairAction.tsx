// "Нужен ремонт": the button and its dialog ("Перевести в ТР/АР/ПТО").
import { useId, useState } from 'react';
import { Button, Checkbox, Dialog, InlineError, Select } from '../../../../../core/ui';
import type { ActionHost } from '../contract';
import styles from '../report/pieces.module.css';
import { repairKinds, repairShortName, type RepairKind } from '../report/reportParagraphs';
import { repairOffered, repairPatch, repairTexts } from './repairPatch';

export function RepairAction({ host }: { host: ActionHost }) {
  const [open, setOpen] = useState(false);
  if (!repairOffered(host.ticket, host.rights)) return null;
  return (
    <>
      <Button variant="secondary" disabled={host.busy} onClick={() => setOpen(true)}>
        {repairTexts.action}
      </Button>
      {open && <RepairDialog host={host} onClose={() => setOpen(false)} />}
    </>
  );
}

function RepairDialog({ host, onClose }: { host: ActionHost; onClose(): void }) {
  const [kind, setKind] = useState<RepairKind>('repair');
  const [fault, setFault] = useState('');
  const [stopped, setStopped] = useState(true);
  const [waitingForParts, setWaitingForParts] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const faultId = useId();

  const save = async () => {
    setSaving(true);
    setError(null);
    const choice = { kind, fault, stopped, waitingForParts };
    const manage = host.rights.manage;
    const result = await host.guardedUpdate(
      (fresh) => repairPatch(fresh, choice, manage),
      repairTexts.failed,
    );
    setSaving(false);
    if (!result.ok) return setError(result.message);
    onClose();
    host.showResult(waitingForParts ? repairTexts.paused : repairTexts.moved);
  };

  return (
    <Dialog
      open
      onOpenChange={(next) => !next && !saving && onClose()}
      title={repairTexts.action}
      footer={
        <>
          <Button variant="secondary" disabled={saving} onClick={onClose}>
            Отмена
          </Button>
          <Button loading={saving} disabled={fault.trim() === '' || host.busy} onClick={() => void save()}>
            {`Перевести в ${repairShortName(kind)}`}
          </Button>
        </>
      }
    >
      <div className={styles.form}>
        <Select
          label="Вид ремонта"
          value={kind}
          onValueChange={(value) => setKind(value as RepairKind)}
          options={repairKinds.map((k) => ({ value: k.value, label: `${k.label} (${k.short})` }))}
        />
        <div className={styles.item}>
          <label className={styles.label} htmlFor={faultId}>
            Неисправность
          </label>
          <textarea
            id={faultId}
            className={styles.textarea}
            required
            value={fault}
            onChange={(event) => setFault(event.target.value)}
          />
        </div>
        <fieldset className={styles.fieldset}>
          <legend className={styles.legend}>Лифт</legend>
          {[
            { value: true, label: 'Остановлен' },
            { value: false, label: 'Работает' },
          ].map((option) => (
            <label key={option.label} className={styles.choice}>
              <input
                type="radio"
                name={`${faultId}-lift`}
                checked={stopped === option.value}
                onChange={() => setStopped(option.value)}
              />
              {option.label}
            </label>
          ))}
        </fieldset>
        <Checkbox
          label="Ожидание запчастей"
          description={repairTexts.partsHint}
          checked={waitingForParts}
          onCheckedChange={(checked) => setWaitingForParts(checked === true)}
        />
        {error && <InlineError message={error} />}
      </div>
    </Dialog>
  );
}
