// What a ticket needs before it may be closed; the first missing thing is named.
import type { Ticket } from '../../ticketRecord';

type Checked = Pick<
  Ticket,
  'ticketType' | 'eventTime' | 'resolutionTime' | 'completionReport' | 'completionReportMediaUrls'
>;

/** What the closing adds: the composer's text and its attachments. */
export interface Addition {
  text: string;
  attachments: number;
}

const incidentWords: Record<string, { start: string; end: string }> = {
  stuck: { start: 'застревания', end: 'освобождения' },
  stopped: { start: 'остановки', end: 'запуска' },
};

const missingTime = (word: string) => `Не указано время ${word}. Укажите его в сведениях заявки.`;
export const noReportText = 'Для завершения нужен отчет о работе или вложение.';

/** Null when the ticket may be closed. */
export function completionProblem(ticket: Checked, addition: Addition): string | null {
  const words = incidentWords[ticket.ticketType];
  if (words && !ticket.eventTime) return missingTime(words.start);
  const hasText = (ticket.completionReport ?? '').trim() !== '' || addition.text.trim() !== '';
  const hasMedia = ticket.completionReportMediaUrls.length > 0 || addition.attachments > 0;
  if (!hasText && !hasMedia) return noReportText;
  if (words && !ticket.resolutionTime) return missingTime(words.end);
  return null;
}
