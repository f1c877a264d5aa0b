import { describe, expect, it } from 'vitest';
import { completionProblem } from './completionCheck';

const at = '2026-03-05T10:00:00Z';
const none = { text: '', attachments: 0 };

describe('completion check', () => {
  it.each([
    [
      'stuck without start',
      { ticketType: 'stuck', resolutionTime: at, completionReport: 'x' },
      none,
      'Не указано время застревания. Укажите его в сведениях заявки.',
    ],
    [
      'stopped without start comes before the empty report',
      { ticketType: 'stopped' },
      none,
      'Не указано время остановки. Укажите его в сведениях заявки.',
    ],
    [
      'empty report comes before the missing end',
      { ticketType: 'stuck', eventTime: at, completionReport: ' \n ' },
      none,
      'Для завершения нужен отчет о работе или вложение.',
    ],
    [
      'stuck without end',
      { ticketType: 'stuck', eventTime: at, completionReport: 'Освобождены' },
      none,
      'Не указано время освобождения. Укажите его в сведениях заявки.',
    ],
    [
      'stopped without end',
      { ticketType: 'stopped', eventTime: at },
      { text: 'Запущен', attachments: 0 },
      'Не указано время запуска. Укажите его в сведениях заявки.',
    ],
    ['a fault needs no times', { ticketType: 'emergency', completionReport: 'Заменен ролик' }, none, null],
    ['stored media are enough', { ticketType: 'emergency', completionReportMediaUrls: ['k'] }, none, null],
    ['new text is enough', { ticketType: 'emergency' }, { text: 'Сделано', attachments: 0 }, null],
    [
      'a new attachment is enough',
      { ticketType: 'stuck', eventTime: at, resolutionTime: at },
      { text: ' ', attachments: 1 },
      null,
    ],
    [
      'blank new text is not',
      { ticketType: 'emergency' },
      { text: '  ', attachments: 0 },
      'Для завершения нужен отчет о работе или вложение.',
    ],
  ])('%s', (_name, fields, addition, expected) => {
    const ticket = { completionReportMediaUrls: [] as string[], ...fields };
    expect(completionProblem(ticket, addition)).toBe(expected);
  });
});
