// "Моя подпись" on the profile: the saved signature, drawing a new one, replacing and deleting it.
import { useCallback, useEffect, useRef, useState } from 'react';
import { api } from '../../../../core/api';
import { sessionStore, useSession } from '../../../../core/auth';
import { SignaturePad, base64Of, signaturePng, type Stroke } from '../../../../core/signature';
import { Button, ConfirmDialog, Dialog, InlineError, toast } from '../../../../core/ui';
import { keepsSignature } from './signatureAccess';
import styles from './SignatureGroup.module.css';

const path = '/users/me/signature';
const description = 'Для журналов и отчетов. Подписи в оформленных документах сохраняются.';

type State = { kind: 'loading' } | { kind: 'failed' } | { kind: 'ready'; png: string | null };

/** The account a request was made for; an answer for another one is dropped. */
const accountOf = () => {
  const s = sessionStore.snapshot();
  return `${String(s.user?.id ?? '')}:${s.company ?? ''}:${s.impersonated ? 'support' : ''}`;
};

export function SignatureGroup() {
  const roles = useSession((s) => s.user?.availableRoles);
  const account = useSession((s) => `${String(s.user?.id ?? '')}:${s.company ?? ''}`);
  if (!keepsSignature(roles)) return null;
  // Another account starts afresh.
  return <AccountSignature key={account} />;
}

function AccountSignature() {
  const readOnly = useSession((s) => s.impersonated);
  const [state, setState] = useState<State>({ kind: 'loading' });
  const [step, setStep] = useState<string | null>(null);
  const [open, setOpen] = useState(false);
  const [drawing, setDrawing] = useState(false);
  const [strokes, setStrokes] = useState<readonly Stroke[]>([]);
  const [error, setError] = useState<string | null>(null);
  const loadId = useRef(0);

  const fetchSignature = useCallback(() => {
    const id = ++loadId.current;
    const owner = accountOf();
    api.get<{ signaturePng?: string | null }>(path).then(
      (answer) => {
        if (id !== loadId.current || owner !== accountOf()) return;
        setState({ kind: 'ready', png: answer?.signaturePng || null });
      },
      () => {
        if (id !== loadId.current || owner !== accountOf()) return;
        setState({ kind: 'failed' });
        toast.show({ tone: 'danger', text: 'Не удалось загрузить подпись. Повторите загрузку.' });
      },
    );
  }, []);

  useEffect(() => fetchSignature(), [fetchSignature]);
  const load = () => {
    setState({ kind: 'loading' });
    fetchSignature();
  };

  const saved = state.kind === 'ready' ? state.png : null;
  const value =
    state.kind === 'loading'
      ? 'Загрузка подписи…'
      : state.kind === 'failed'
        ? 'Повторить загрузку'
        : step
          ? step
          : saved
            ? 'Сохранена'
            : readOnly
              ? 'Не сохранена'
              : 'Добавить';

  const openDialog = () => {
    if (state.kind === 'failed') return load();
    if (state.kind !== 'ready' || step) return;
    setError(null);
    setStrokes([]);
    setDrawing(!saved && !readOnly);
    setOpen(true);
  };

  const save = async () => {
    const owner = accountOf();
    setError(null);
    setStep('Сохранение подписи…');
    try {
      const png = signaturePng(strokes);
      if (!png) throw new Error('empty');
      const signature = await base64Of(await png);
      const answer = await api.put<{ signaturePng?: string | null }>(path, { signaturePng: signature });
      if (owner !== accountOf()) return;
      setState({ kind: 'ready', png: answer?.signaturePng ?? signature });
      setDrawing(false);
      toast.show({ tone: 'success', text: 'Подпись сохранена' });
    } catch {
      if (owner === accountOf()) setError('Не удалось сохранить подпись. Повторите сохранение.');
    } finally {
      setStep(null);
    }
  };

  const remove = async () => {
    const owner = accountOf();
    setStep('Удаление…');
    try {
      await api.del(path);
    } catch {
      throw new Error('Не удалось удалить подпись. Повторите удаление.');
    } finally {
      setStep(null);
    }
    if (owner !== accountOf()) return;
    setState({ kind: 'ready', png: null });
    setDrawing(!readOnly);
    setStrokes([]);
    toast.show({ tone: 'success', text: 'Подпись удалена' });
  };

  const image = (png: string, className: string) => (
    <img className={className} src={`data:image/png;base64,${png}`} alt="Сохраненная подпись" />
  );

  return (
    <section className={styles.group} aria-labelledby="signature-group-title">
      <h2 id="signature-group-title" className={styles.caption}>
        Моя подпись
      </h2>
      <button type="button" className={styles.row} onClick={openDialog} disabled={state.kind === 'loading'}>
        <span className={styles.name}>Для документов</span>
        <span className={styles.value}>
          {saved && !step && state.kind === 'ready' && image(saved, styles.thumb)}
          {value}
        </span>
      </button>
      <Dialog
        open={open}
        onOpenChange={(next) => !step && setOpen(next)}
        title="Моя подпись"
        description={description}
        size="l"
        footer={
          drawing ? (
            <>
              <Button
                variant="secondary"
                onClick={() => (saved ? setDrawing(false) : setOpen(false))}
                disabled={!!step}
              >
                Отмена
              </Button>
              <Button
                onClick={() => void save()}
                disabled={strokes.length === 0}
                loading={step !== null}
                loadingLabel="Сохранение подписи…"
              >
                Сохранить подпись
              </Button>
            </>
          ) : saved && !readOnly ? (
            <>
              <ConfirmDialog
                trigger={<Button variant="danger">Удалить подпись</Button>}
                title="Удалить подпись?"
                confirmLabel="Удалить"
                confirmingLabel="Удаление…"
                cancelLabel="Отмена"
                tone="danger"
                onConfirm={remove}
              />
              <Button
                onClick={() => {
                  setStrokes([]);
                  setDrawing(true);
                }}
              >
                Заменить подпись
              </Button>
            </>
          ) : undefined
        }
      >
        {drawing ? (
          <SignaturePad onChange={setStrokes} />
        ) : saved ? (
          image(saved, styles.saved)
        ) : (
          <p className={styles.none}>Подпись не сохранена</p>
        )}
        {error && <InlineError message={error} />}
      </Dialog>
    </section>
  );
}
