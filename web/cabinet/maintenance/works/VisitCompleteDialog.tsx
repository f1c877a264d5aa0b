// Closing a visit: which lifts, each lift's inspection result, the report and photos.
import { useRef, useState } from 'react';
import { fileUrl, uploadFile } from '../../../core/api';
import { Button, Checkbox, Dialog, InlineError, toast } from '../../../core/ui';
import { countLabel } from '../../../core/ui/plural';
import { inlineWeekdayDay } from '../../../core/dates';
import { photoKey } from '../shared/inspectionsApi';
import { maintenanceRecordsApi, type VisitCompleteAnswer } from '../shared/maintenanceRecordsApi';
import type { VisitRow } from '../shared/visitRow';
import { liftWords } from '../shared/words';
import {
  completeFailedText,
  completionMemory,
  completionRequests,
  completionResult,
  outcomeRequiredText,
  photosFailedText,
  unknownOutcomeText,
  type CompletionMemory,
  type LiftOutcome,
} from './visitCompletion';
import { completionLiftTitle, placeLine, typeLine } from './visitRules';
import styles from './works.module.css';

/** Per visit, for the page's lifetime: a reopened dialog still knows its unsettled send. */
const memories = new Map<string, CompletionMemory>();
function memoryOf(key: string): CompletionMemory {
  let memory = memories.get(key);
  if (!memory) memories.set(key, (memory = completionMemory()));
  return memory;
}

interface Photo {
  id: number;
  name: string;
  state: 'uploading' | 'done' | 'failed';
  key?: string;
}

export function VisitCompleteDialog({
  row,
  today,
  onClose,
  onDone,
}: {
  row: VisitRow;
  today: string;
  onClose(): void;
  onDone(): void;
}) {
  const [ticked, setTicked] = useState<ReadonlySet<string>>(() => new Set(row.lifts.map((l) => l.assetId)));
  const [outcomes, setOutcomes] = useState<Record<string, LiftOutcome>>({});
  const [report, setReport] = useState('');
  const [photos, setPhotos] = useState<Photo[]>([]);
  const [problem, setProblem] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const nextPhoto = useRef(0);
  const fileInput = useRef<HTMLInputElement>(null);

  const uploading = photos.some((p) => p.state === 'uploading');
  const tickedCount = row.lifts.filter((lift) => ticked.has(lift.assetId)).length;
  const openTicked = row.lifts.filter((lift) => !lift.done && ticked.has(lift.assetId));

  const outcomeOf = (id: string): LiftOutcome => outcomes[id] ?? { choice: null, defects: '' };
  const setOutcome = (id: string, change: Partial<LiftOutcome>) =>
    setOutcomes((all) => ({ ...all, [id]: { ...outcomeOf(id), ...change } }));

  const addPhotos = (files: readonly File[]) => {
    for (const file of files) {
      const id = nextPhoto.current++;
      setPhotos((list) => [...list, { id, name: file.name, state: 'uploading' }]);
      const settle = (key: string | null) =>
        setPhotos((list) =>
          list.map((p) =>
            p.id === id ? { ...p, state: key ? 'done' : 'failed', key: key ?? undefined } : p,
          ),
        );
      uploadFile(file, 'maintenance').then(
        (answer) => settle(photoKey(answer)),
        () => settle(null),
      );
    }
  };

  const submit = async () => {
    setProblem(null);
    const requests = completionRequests(
      row,
      ticked,
      outcomes,
      report,
      photos.filter((p) => p.state === 'done').map((p) => p.key!),
      today,
    );
    if (!requests) {
      setProblem(outcomeRequiredText);
      return;
    }
    if (photos.some((p) => p.state === 'failed')) {
      setProblem(photosFailedText);
      return;
    }
    const memory = memoryOf(row.key);
    const keys = memory.keysFor(requests);
    if (!keys) {
      setProblem(unknownOutcomeText);
      return;
    }
    setBusy(true);
    try {
      // One plan month at a time, each under its own key.
      const answers: VisitCompleteAnswer[] = [];
      for (const [i, request] of requests.entries())
        answers.push((await maintenanceRecordsApi.completeVisit(request, keys[i])) ?? {});
      memory.settle(null);
      const result = completionResult(requests, answers);
      toast.show({ tone: result.closed > 0 ? 'success' : 'info', text: result.text, duration: 4500 });
      onDone();
      onClose();
    } catch (failure) {
      memory.settle(failure);
      setProblem(failure instanceof Error && failure.message ? failure.message : completeFailedText);
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog
      open
      size="l"
      onOpenChange={(open) => {
        if (!open && !busy) onClose();
      }}
      title={row.title}
      description={`${placeLine(row)} · ${inlineWeekdayDay(row.date)}`}
      footer={
        <>
          <Button variant="secondary" onClick={onClose} disabled={busy}>
            Отмена
          </Button>
          <Button onClick={() => void submit()} loading={busy} disabled={tickedCount === 0 || uploading}>
            Выполнено · {countLabel(tickedCount, liftWords)}
          </Button>
        </>
      }
    >
      <div className={styles.fields}>
        {typeLine(row) && (
          <div className={styles.chips}>
            {typeLine(row)
              .split(' · ')
              .map((chip) => (
                <span key={chip} className={styles.chip}>
                  {chip}
                </span>
              ))}
          </div>
        )}
        <ul className={styles.entries} aria-label="Лифты выезда">
          {row.lifts.map((lift) => {
            const title = completionLiftTitle(lift.label);
            const on = ticked.has(lift.assetId);
            const outcome = outcomeOf(lift.assetId);
            return (
              <li key={lift.assetId} className={styles.entry}>
                <Checkbox
                  label={title}
                  checked={lift.done || on}
                  disabled={lift.done || busy}
                  onCheckedChange={(checked) =>
                    setTicked((set) => {
                      const next = new Set(set);
                      if (checked === true) next.add(lift.assetId);
                      else next.delete(lift.assetId);
                      return next;
                    })
                  }
                />
                {lift.done ? (
                  <span className={styles.muted}>
                    {[lift.worksLabel, 'сделан'].filter(Boolean).join(' · ')}
                  </span>
                ) : (
                  <span className={styles.muted}>{lift.worksLabel}</span>
                )}
                {!lift.done && on && (
                  <fieldset className={styles.outcome}>
                    <legend>Результат осмотра · {title}</legend>
                    <label className={styles.radio}>
                      <input
                        type="radio"
                        name={`outcome-${lift.assetId}`}
                        checked={outcome.choice === 'clean'}
                        onChange={() => setOutcome(lift.assetId, { choice: 'clean' })}
                      />
                      Осмотр проведен, замечаний нет
                    </label>
                    <label className={styles.radio}>
                      <input
                        type="radio"
                        name={`outcome-${lift.assetId}`}
                        checked={outcome.choice === 'defects'}
                        onChange={() => setOutcome(lift.assetId, { choice: 'defects' })}
                      />
                      Осмотр проведен, есть неисправности
                    </label>
                    {outcome.choice === 'defects' && (
                      <label className={styles.fieldLabel}>
                        Неисправности
                        <textarea
                          className={styles.textarea}
                          value={outcome.defects}
                          onChange={(e) => setOutcome(lift.assetId, { defects: e.target.value })}
                        />
                      </label>
                    )}
                  </fieldset>
                )}
              </li>
            );
          })}
        </ul>
        {openTicked.length > 0 && (
          <>
            <label className={styles.fieldLabel}>
              Что сделано
              <textarea
                className={styles.textarea}
                value={report}
                onChange={(e) => setReport(e.target.value)}
              />
            </label>
            <div className={styles.chips}>
              <Button variant="secondary" size="s" onClick={() => fileInput.current?.click()} disabled={busy}>
                Добавить фото
              </Button>
              <input
                ref={fileInput}
                type="file"
                accept="image/*"
                capture="environment"
                multiple
                hidden
                aria-label="Фото выезда"
                onChange={(e) => {
                  addPhotos([...(e.target.files ?? [])]);
                  e.target.value = '';
                }}
              />
            </div>
            {photos.length > 0 && (
              <ul className={styles.media} aria-label="Фото выезда">
                {photos.map((photo) => (
                  <li key={photo.id} className={styles.photo} data-state={photo.state}>
                    {photo.state === 'done' ? (
                      <img src={fileUrl(photo.key) ?? ''} alt={photo.name} />
                    ) : (
                      <span className={styles.muted}>
                        {photo.state === 'uploading' ? 'Загрузка…' : `Не загрузилось: ${photo.name}`}
                      </span>
                    )}
                    {photo.state !== 'uploading' && (
                      <Button
                        size="s"
                        variant="ghost"
                        onClick={() => setPhotos((list) => list.filter((p) => p.id !== photo.id))}
                      >
                        Убрать фото
                      </Button>
                    )}
                  </li>
                ))}
              </ul>
            )}
          </>
        )}
        {problem && <InlineError message={problem} />}
      </div>
    </Dialog>
  );
}
