// Export failures and the names of saved journal files.
import { NetError } from '../api';

function reasonOf(failure: unknown): { reason: string; message: string } {
  const data = failure instanceof NetError ? failure.data : undefined;
  const field = (name: string) => {
    const value =
      typeof data === 'object' && data !== null ? (data as Record<string, unknown>)[name] : undefined;
    return typeof value === 'string' ? value : '';
  };
  const message = failure instanceof Error ? failure.message : typeof failure === 'string' ? failure : '';
  // The English reason phrase decides; the message alone may already be Russian.
  return { reason: `${field('error')} ${field('code')} ${message}`.toLowerCase(), message };
}

/** The Russian text of a failed journal export. */
export function exportErrorText(failure: unknown): string {
  const { reason, message } = reasonOf(failure);
  if (/planned[ _]only/.test(reason))
    return 'Выполненных записей за период нет. Плановые попадут в журнал после выполнения';
  if (/no[ _]records/.test(reason)) return 'За выбранный период записей нет';
  return message || 'Не удалось выгрузить журнал';
}

/** A journal number made safe for a file name: every run of \ / : * ? " < > | becomes "-". */
export function cleanFileNamePart(text: string): string {
  return text.trim().replace(/[\\/:*?"<>|]+/g, '-');
}

/** "Журнал №{number}.pdf", or the journal's own name without a number. */
export function journalFileName(journalNumber: string | null | undefined, fallback: string): string {
  const number = cleanFileNamePart(journalNumber ?? '');
  return number ? `Журнал №${number}.pdf` : fallback;
}
