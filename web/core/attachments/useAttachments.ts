// Attachments of a record being written: each file starts uploading as soon as it is chosen (large
// ones in resumable parts); saving waits for them and takes their stored references.
import { useCallback, useRef, useState } from 'react';
import { resumableUpload, storedReference, type UploadHandle } from '../api';

export const maxAttachmentSize = 1024 ** 3;
export const attachmentFailedText = 'Не удалось получить адрес вложения. Повторите загрузку.';

export interface Attachment {
  id: number;
  name: string;
  size: number;
  sent: number;
  state: 'uploading' | 'done' | 'failed';
  /** Why a failed one failed: the upload itself, or an answer without a usable reference. */
  problem?: 'upload' | 'noKey';
  key?: string;
}

/** Thrown by `keys` when an attachment has no reference; `problem` says why. */
export class AttachmentsFailed extends Error {
  constructor(readonly problem: 'upload' | 'noKey') {
    super(attachmentFailedText);
  }
}

/** "340 КБ", "1,5 МБ", "1 ГБ" */
export function sizeLabel(bytes: number): string {
  const units = ['Б', 'КБ', 'МБ', 'ГБ'];
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const shown = unit === 0 || value >= 10 ? Math.round(value) : Math.round(value * 10) / 10;
  return `${String(shown).replace('.', ',')} ${units[unit]}`;
}

type Outcome = { key: string } | { problem: 'upload' | 'noKey' };

export function useAttachments(context: string) {
  const [items, setItems] = useState<Attachment[]>([]);
  const next = useRef(0);
  const running = useRef(new Map<number, { handle: UploadHandle; done: Promise<Outcome> }>());

  const patch = (id: number, change: Partial<Attachment>) =>
    setItems((list) => list.map((a) => (a.id === id ? { ...a, ...change } : a)));

  const start = useCallback(
    (file: File, id: number) => {
      const handle = resumableUpload(file, context, (sent) => patch(id, { sent: Math.min(sent, file.size) }));
      const done = handle.result.then(
        (answer): Outcome => {
          const key = storedReference(answer);
          patch(id, key ? { state: 'done', key, sent: file.size } : { state: 'failed', problem: 'noKey' });
          return key ? { key } : { problem: 'noKey' };
        },
        (): Outcome => {
          patch(id, { state: 'failed', problem: 'upload' });
          return { problem: 'upload' };
        },
      );
      running.current.set(id, { handle, done });
    },
    [context],
  );

  const files = useRef(new Map<number, File>());

  /** Starts the uploads; files over the limit are refused. Returns the ids of the started ones. */
  const add = (chosen: readonly File[]): { added: number[]; tooLarge: string[] } => {
    const added: number[] = [];
    const tooLarge: string[] = [];
    for (const file of chosen) {
      if (file.size > maxAttachmentSize) {
        tooLarge.push(file.name);
        continue;
      }
      const id = next.current++;
      files.current.set(id, file);
      added.push(id);
      setItems((list) => [...list, { id, name: file.name, size: file.size, sent: 0, state: 'uploading' }]);
      start(file, id);
    }
    return { added, tooLarge };
  };

  const retry = (id: number) => {
    const file = files.current.get(id);
    if (!file) return;
    patch(id, { state: 'uploading', sent: 0, problem: undefined });
    start(file, id);
  };

  const remove = useCallback((ids: readonly number[]) => {
    for (const id of ids) {
      running.current.get(id)?.handle.abort();
      running.current.delete(id);
      files.current.delete(id);
    }
    setItems((list) => list.filter((a) => !ids.includes(a.id)));
  }, []);

  /** Every attachment's reference, after the running uploads end; a failed one stops the save. */
  const keys = async (): Promise<string[]> => {
    const results = await Promise.all([...running.current.values()].map((r) => r.done));
    const failed = results.find((r): r is { problem: 'upload' | 'noKey' } => 'problem' in r);
    if (failed) throw new AttachmentsFailed(failed.problem);
    return results.map((r) => (r as { key: string }).key);
  };

  /** Forgets the attachments once saved; their uploads have ended. */
  const clear = () => {
    running.current.clear();
    files.current.clear();
    setItems([]);
  };

  /** Cancels every running upload and forgets all of them (the record being written was left). */
  const discard = useCallback(() => remove([...running.current.keys()]), [remove]);

  return { items, add, retry, remove, keys, clear, discard };
}

export type Attachments = ReturnType<typeof useAttachments>;
