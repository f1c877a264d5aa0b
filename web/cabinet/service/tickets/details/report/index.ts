// The report pieces of the ticket details: paragraph rules, the composer and the attachments dialog.
export * from './reportParagraphs';
export { ReportComposer, sendReportEntry } from './ReportComposer';
export { AttachmentsDialog } from './AttachmentsDialog';
export {
  useReportDraft,
  draftProgress,
  type ReportDraft,
  type DraftProgress,
  type Collected,
} from './useReportDraft';
export { reportTexts } from './texts';
export { assignedToMe, fieldActionsOpen, reportOpen } from './freshChecks';
