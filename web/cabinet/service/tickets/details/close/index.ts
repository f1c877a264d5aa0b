// Closing a ticket: the completion check and the confirmation.
export { completionProblem, noReportText, type Addition } from './completionCheck';
export { CloseTicket, closePatch, closeTexts, useCloseAction, type CloseAction } from './useCloseAction';
