// Turning a ticket into a repair: the report gets the fault and the lift's state, the kind changes,
// and waiting for parts pauses the work.
import type { TicketPatch } from '../../ticketsApi';
import type { Ticket } from '../../ticketRecord';
import type { DetailsRights } from '../contract';
import { fieldActionsOpen } from '../report/freshChecks';
import {
  appendParagraph,
  holdParagraph,
  isRepairKind,
  repairParagraph,
  repairShortName,
  type RepairKind,
} from '../report/reportParagraphs';

export const repairTexts = {
  action: 'Нужен ремонт',
  moved: 'Заявка переведена в ремонт',
  paused: 'Работы приостановлены',
  notAllowed: 'Перевод в ремонт недоступен. Обновите заявку и проверьте права.',
  missing: 'Укажите неисправность и вид ремонта.',
  closed: 'Работы по заявке недоступны для изменения. Обновите ее.',
  failed: 'Не удалось сохранить изменения. Повторите.',
  partsHint: 'Ожидание запчастей приостанавливает работы.',
} as const;

export interface RepairChoice {
  kind: RepairKind;
  fault: string;
  stopped: boolean;
  waitingForParts: boolean;
}

/** Offered to managers on a ticket in work that is not a repair already. */
export function repairOffered(ticket: Ticket, rights: DetailsRights): boolean {
  return rights.manage && rights.close && !isRepairKind(ticket.ticketType);
}

export function repairPatch(
  fresh: Ticket,
  choice: RepairChoice,
  manage: boolean,
): TicketPatch | { refusal: string } {
  if (!manage || isRepairKind(fresh.ticketType)) return { refusal: repairTexts.notAllowed };
  if (!fieldActionsOpen(fresh, manage)) return { refusal: repairTexts.closed };
  if (!isRepairKind(choice.kind) || choice.fault.trim() === '') return { refusal: repairTexts.missing };
  let report = appendParagraph(fresh.completionReport, repairParagraph(choice.fault, choice.stopped));
  if (choice.waitingForParts) report = appendParagraph(report, holdParagraph(['Ожидание запчастей']));
  return {
    completionReport: report,
    ticketType: choice.kind,
    ...(choice.waitingForParts ? { status: 'waiting' } : {}),
    timelineEventTitle: `Нужен ремонт: ${repairShortName(choice.kind)}`,
  };
}
