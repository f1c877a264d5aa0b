// "Вложения": files are picked here (or dropped) and handed to the draft with "Прикрепить".
import { useRef, useState, type DragEvent } from 'react';
import { maxAttachmentSize, sizeLabel } from '../../../../../core/attachments';
import { Button, Dialog, InlineError } from '../../../../../core/ui';
import styles from './pieces.module.css';
import { reportTexts } from './texts';

export function AttachmentsDialog({
  open,
  onOpenChange,
  onAttach,
}: {
  open: boolean;
  onOpenChange(open: boolean): void;
  onAttach(files: File[]): void;
}) {
  const input = useRef<HTMLInputElement>(null);
  const [files, setFiles] = useState<File[]>([]);
  const [tooLarge, setTooLarge] = useState<string[]>([]);
  const [dragging, setDragging] = useState(false);

  const reset = () => {
    setFiles([]);
    setTooLarge([]);
    setDragging(false);
  };
  const choose = (chosen: readonly File[]) => {
    setFiles((list) => [...list, ...chosen.filter((f) => f.size <= maxAttachmentSize)]);
    setTooLarge(chosen.filter((f) => f.size > maxAttachmentSize).map((f) => f.name));
  };
  const drop = (event: DragEvent) => {
    event.preventDefault();
    setDragging(false);
    choose([...event.dataTransfer.files]);
  };

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => {
        if (!next) reset();
        onOpenChange(next);
      }}
      title={reportTexts.dialogTitle}
      description={reportTexts.dialogKinds}
      footer={
        <>
          <Button
            variant="secondary"
            onClick={() => {
              reset();
              onOpenChange(false);
            }}
          >
            Отмена
          </Button>
          <Button
            disabled={files.length === 0}
            onClick={() => {
              onAttach(files);
              reset();
              onOpenChange(false);
            }}
          >
            {reportTexts.attach(files.length)}
          </Button>
        </>
      }
    >
      <button
        type="button"
        className={dragging ? `${styles.drop} ${styles.dropActive}` : styles.drop}
        onClick={() => input.current?.click()}
        onDragOver={(event) => {
          event.preventDefault();
          setDragging(true);
        }}
        onDragLeave={() => setDragging(false)}
        onDrop={drop}
      >
        {reportTexts.dropHint}
      </button>
      <input
        ref={input}
        type="file"
        multiple
        hidden
        aria-label="Файлы вложений"
        onChange={(event) => {
          choose([...(event.target.files ?? [])]);
          event.target.value = '';
        }}
      />
      {files.length > 0 && (
        <ul className={styles.list} aria-label="Выбранные файлы">
          {files.map((file, index) => (
            <li key={`${index}:${file.name}`} className={`${styles.row} ${styles.spread}`}>
              <span>
                {file.name} · {sizeLabel(file.size)}
              </span>
              <Button
                size="s"
                variant="ghost"
                onClick={() => setFiles((list) => list.filter((_, i) => i !== index))}
              >
                Убрать
              </Button>
            </li>
          ))}
        </ul>
      )}
      {tooLarge.length > 0 && <InlineError message={reportTexts.tooLarge(tooLarge)} />}
    </Dialog>
  );
}
