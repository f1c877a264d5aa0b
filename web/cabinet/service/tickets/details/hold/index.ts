// Pausing the work on a ticket with its reasons.
export { HoldDialog, holdChoice, holdTexts } from './HoldDialog';
