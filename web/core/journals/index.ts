// The pieces every statutory journal shares: period filter, export dialog and texts, selection bar,
// the look of voided rows.
export * from './filterPeriod';
export { exportErrorText, journalFileName, cleanFileNamePart } from './exportTexts';
export {
  JournalExportDialog,
  exportBounds,
  periodOrderError,
  type ExportChoice,
  type ExportLiftChoice,
  type JournalExportDialogProps,
  type JournalExportRequest,
} from './JournalExportDialog';
export { SelectionBar, type SelectionBarProps } from './SelectionBar';
export { useListSelection, type ListSelection } from './useListSelection';
export { VoidedText, voidedClass } from './VoidedRow';
