// "Закрыть заявку": the completion check, then "Завершить заявку?", then one update that closes the
// ticket with the composer's entry and attachments.
import { useState, type ReactNode } from 'react';
import { Button, ConfirmDialog } from '../../../../../core/ui';
import type { TicketPatch } from '../../ticketsApi';
import type { Ticket } from '../../ticketRecord';
import type { ActionHost } from '../contract';
import { fieldActionsOpen } from '../report/freshChecks';
import { appendParagraph, unionKeys } from '../report/reportParagraphs';
import type { ReportDraft } from '../report/useReportDraft';
import { completionProblem } from './completionCheck';

export const closeTexts = {
  title: 'Завершить заявку?',
  description: 'Отчет и вложения будут сохранены. Заявка будет отмечена как выполненная.',
  confirm: 'Завершить',
  done: 'Заявка завершена',
  refused: 'Заявка больше недоступна для завершения. Обновите ее.',
  failed: 'Не удалось закрыть заявку.',
} as const;

export function closePatch(
  fresh: Ticket,
  entry: { text: string; keys: readonly string[] },
  manage: boolean,
): TicketPatch | { refusal: string } {
  if (!fieldActionsOpen(fresh, manage)) return { refusal: closeTexts.refused };
  const problem = completionProblem(fresh, { text: entry.text, attachments: entry.keys.length });
  if (problem) return { refusal: problem };
  return {
    status: 'completed',
    ...(entry.text.trim() ? { completionReport: appendParagraph(fresh.completionReport, entry.text) } : {}),
    ...(entry.keys.length
      ? { completionReportMediaUrls: unionKeys(fresh.completionReportMediaUrls, entry.keys) }
      : {}),
  };
}

export interface CloseAction {
  /** For the main button: checks the ticket and asks for confirmation, or shows what is missing. */
  start(): void;
  /** "Закрыть заявку", calling `start`; disabled while the screen saves. */
  button: ReactNode;
  /** Mount it once on the screen. */
  dialog: ReactNode;
}

export function useCloseAction(host: ActionHost, draft: ReportDraft): CloseAction {
  const [open, setOpen] = useState(false);

  const start = () => {
    const problem = completionProblem(host.ticket, {
      text: draft.text,
      attachments: draft.attachments.items.length,
    });
    if (problem) host.showFailure(problem);
    else setOpen(true);
  };

  const confirm = async () => {
    // Failures go to the screen's notice; the confirmation closes either way.
    const collected = await draft.collect();
    if (!collected.ok) return host.showFailure(collected.message);
    const manage = host.rights.manage;
    const result = await host.guardedUpdate(
      (fresh) => closePatch(fresh, collected, manage),
      closeTexts.failed,
    );
    if (!result.ok) return host.showFailure(result.message);
    draft.clear();
    host.showResult(closeTexts.done);
  };

  return {
    start,
    button: (
      <Button disabled={host.busy || draft.collecting} onClick={start}>
        Закрыть заявку
      </Button>
    ),
    dialog: (
      <ConfirmDialog
        open={open}
        onOpenChange={setOpen}
        title={closeTexts.title}
        description={closeTexts.description}
        confirmLabel={closeTexts.confirm}
        onConfirm={() => confirm()}
      />
    ),
  };
}

/** The button and its confirmation in one piece, for a screen that shows them together. */
export function CloseTicket({ host, draft }: { host: ActionHost; draft: ReportDraft }) {
  const close = useCloseAction(host, draft);
  return (
    <>
      {close.button}
      {close.dialog}
    </>
  );
}
