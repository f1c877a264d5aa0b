// The report box of a record with its attachments and the dialog that shows their uploads.
import { useRef, useState } from 'react';
import { Button, Dialog, InlineError, ProgressBar } from '../../../core/ui';
import { attachmentFailedText, sizeLabel, type Attachments } from './useAttachments';
import styles from './works.module.css';

export function ReportComposer({
  text,
  onText,
  attachments,
  busy,
  sendLabel,
  onSend,
}: {
  text: string;
  onText(text: string): void;
  attachments: Attachments;
  busy: boolean;
  sendLabel: string;
  onSend(): void;
}) {
  const input = useRef<HTMLInputElement>(null);
  const [dialog, setDialog] = useState<number[] | null>(null);
  const [refused, setRefused] = useState<string | null>(null);
  const attached = attachments.items.filter((a) => !dialog?.includes(a.id));
  const inDialog = attachments.items.filter((a) => dialog?.includes(a.id));
  const failed = attachments.items.some((a) => a.state === 'failed');

  return (
    <section className={styles.section} aria-label="Отчет о выполненных работах">
      <textarea
        className={styles.textarea}
        aria-label="Отчет"
        placeholder="Отчет о выполненных работах…"
        value={text}
        disabled={busy}
        onChange={(e) => onText(e.target.value)}
      />
      {attached.length > 0 && <AttachmentList items={attached} attachments={attachments} />}
      {failed && !dialog && <InlineError message={attachmentFailedText} />}
      <div className={styles.actions}>
        <Button variant="secondary" size="s" disabled={busy} onClick={() => input.current?.click()}>
          Вложения
        </Button>
        <input
          ref={input}
          type="file"
          multiple
          hidden
          aria-label="Файлы отчета"
          accept="image/*,video/*,application/pdf"
          onChange={(e) => {
            const { added, tooLarge } = attachments.add([...(e.target.files ?? [])]);
            e.target.value = '';
            setRefused(tooLarge.length ? `Файл больше 1 ГБ: ${tooLarge.join(', ')}` : null);
            if (added.length) setDialog(added);
          }}
        />
        <Button size="s" loading={busy} onClick={onSend}>
          {sendLabel}
        </Button>
      </div>
      {refused && <InlineError message={refused} />}
      <Dialog
        open={dialog !== null}
        onOpenChange={(open) => {
          if (!open && dialog) {
            attachments.remove(dialog);
            setDialog(null);
          }
        }}
        title="Вложения"
        description={`Файлов: ${inDialog.length} · ${sizeLabel(inDialog.reduce((sum, a) => sum + a.size, 0))}`}
        footer={
          <>
            <Button
              variant="secondary"
              onClick={() => {
                if (dialog) attachments.remove(dialog);
                setDialog(null);
              }}
            >
              Отмена
            </Button>
            <Button disabled={inDialog.length === 0} onClick={() => setDialog(null)}>
              Прикрепить · {inDialog.length}
            </Button>
          </>
        }
      >
        <AttachmentList items={inDialog} attachments={attachments} />
        {inDialog.some((a) => a.state === 'failed') && <InlineError message={attachmentFailedText} />}
      </Dialog>
    </section>
  );
}

function AttachmentList({ items, attachments }: { items: Attachments['items']; attachments: Attachments }) {
  return (
    <ul className={styles.attachments} aria-label="Вложения отчета">
      {items.map((a) => (
        <li key={a.id}>
          <div className={styles.entryHead}>
            <span>
              {a.name} · {sizeLabel(a.size)}
            </span>
            <span className={styles.actions}>
              {a.state === 'failed' && (
                <Button size="s" variant="ghost" onClick={() => attachments.retry(a.id)}>
                  Повторить
                </Button>
              )}
              <Button size="s" variant="ghost" onClick={() => attachments.remove([a.id])}>
                Убрать
              </Button>
            </span>
          </div>
          {a.state === 'uploading' && (
            <ProgressBar value={a.size ? (100 * a.sent) / a.size : 0} label={`Загрузка ${a.name}`} />
          )}
        </li>
      ))}
    </ul>
  );
}
