// Several lifts at once: typed as a list, or generated from a count and a location template.
import { useMemo, useRef, useState } from 'react';
import { submissionKeys } from '../../../core/api';
import { Button, Dialog, InlineError, Select, Tabs, TextField, useDialogAction } from '../../../core/ui';
import { countLabel } from '../../../core/ui/plural';
import { liftKindLabel } from '../shared/liftValues';
import type { LiftKind, LiftRecord } from '../shared/registry';
import { liftWords } from '../shared/words';
import {
  defaultGenerator,
  liftsFromGenerator,
  liftsFromList,
  previewRows,
  type GeneratorForm,
} from './liftForms';
import { objectsApi } from './objectsApi';
import { errorText } from '../shared/useLoad';
import styles from './registry.module.css';

export interface BulkLiftsDialogProps {
  objectId: string;
  onClose(): void;
  onAdded(lifts: LiftRecord[]): void;
}

type Mode = 'list' | 'generator';

const kindOptions = [
  { value: 'none', label: 'Не задан' },
  { value: 'passenger', label: 'Пассажирский' },
  { value: 'freight', label: 'Грузовой' },
];

export function BulkLiftsDialog({ objectId, onClose, onAdded }: BulkLiftsDialogProps) {
  const [mode, setMode] = useState<Mode>('list');
  const [listText, setListText] = useState('');
  const [generator, setGenerator] = useState<GeneratorForm>(defaultGenerator);
  const { saving, error, run } = useDialogAction((failure) =>
    errorText(failure, 'Не удалось добавить лифты.'),
  );
  const keyFor = useRef(submissionKeys()).current;
  const lifts = useMemo(
    () => (mode === 'list' ? liftsFromList(listText) : liftsFromGenerator(generator)),
    [mode, listText, generator],
  );
  const gen = (name: keyof GeneratorForm) => ({
    value: generator[name],
    onChange: (event: { target: { value: string } }) =>
      setGenerator((g) => ({ ...g, [name]: event.target.value })),
  });

  const add = async () => {
    if (lifts.length === 0) return;
    await run(async () => onAdded(await objectsApi.addLifts(objectId, lifts, keyFor({ objectId, lifts }))));
  };

  const rest = lifts.length - previewRows;
  return (
    <Dialog
      open
      onOpenChange={(open) => !open && !saving && onClose()}
      dismissible={!saving}
      title="Добавить несколько лифтов"
      size="l"
      footer={
        <>
          <Button variant="secondary" disabled={saving} onClick={onClose}>
            Отмена
          </Button>
          <Button disabled={saving || lifts.length === 0} onClick={() => void add()}>
            {saving ? 'Сохранение…' : `Добавить ${countLabel(lifts.length, liftWords)}`}
          </Button>
        </>
      }
    >
      <div className={styles.form}>
        <Tabs
          label="Способ добавления"
          variant="segmented"
          value={mode}
          onValueChange={(value) => setMode(value as Mode)}
          items={[
            { value: 'list', label: 'Список' },
            { value: 'generator', label: 'Генератор' },
          ]}
        />
        {mode === 'list' ? (
          <label className={styles.fieldLabel}>
            Лифты, по одному в строке
            <textarea
              className={styles.textarea}
              value={listText}
              placeholder="Подъезд 1; OTIS Gen2; 1234567; 9; 630; РБ-01234; пассажирский"
              onChange={(event) => setListText(event.target.value)}
            />
            <span className={styles.rowText}>локация; модель; зав.№; остановок; груз., кг; рег.№; вид</span>
          </label>
        ) : (
          <div className={styles.formGrid}>
            <TextField label="Сколько лифтов" inputMode="numeric" {...gen('count')} />
            <TextField label="Шаблон локации" hint="{n} — номер лифта" {...gen('template')} />
            <TextField label="Модель" {...gen('modelName')} />
            <TextField label="Остановок" inputMode="numeric" {...gen('stopsCount')} />
            <TextField label="Грузоподъемность, кг" inputMode="numeric" {...gen('capacity')} />
            <Select
              label="Вид"
              options={kindOptions}
              value={generator.kind || 'none'}
              onValueChange={(value) =>
                setGenerator((g) => ({ ...g, kind: value === 'none' ? '' : (value as LiftKind) }))
              }
            />
          </div>
        )}
        {lifts.length > 0 && (
          <section aria-label="Предпросмотр">
            <h3 className={styles.sectionTitle}>Предпросмотр — {countLabel(lifts.length, liftWords)}</h3>
            <ol className={styles.list} data-testid="bulk-preview">
              {lifts.slice(0, previewRows).map((lift, index) => (
                <li key={index} className={styles.row}>
                  <span className={styles.rowMain}>
                    <span className={styles.rowTitle}>{lift.location || lift.modelName || 'Лифт'}</span>
                    <span className={styles.rowText}>
                      {[
                        lift.entrance ? `Подъезд ${lift.entrance}` : '',
                        lift.modelName ?? '',
                        lift.factoryNumber ? `№ ${lift.factoryNumber}` : '',
                        lift.kind ? liftKindLabel(lift.kind) : '',
                      ]
                        .filter(Boolean)
                        .join(' · ')}
                    </span>
                  </span>
                </li>
              ))}
            </ol>
            {rest > 0 && <p className={styles.muted}>… и еще {rest}</p>}
          </section>
        )}
        {error && <InlineError className={styles.formError} message={error} />}
      </div>
    </Dialog>
  );
}
