// Correcting a ticket's data, and deleting it.
export { TicketEditor, type TicketEditorProps } from './TicketEditor';
export { editorPatch, editorTexts, editorValues, instantOf } from './editorModel';
