// The area's public face: other areas and the composition in sections.ts import only this.
export { planArea } from './manifest';
export { WorkSectionTabs, type WorkSectionTabsProps } from './WorkSectionTabs';
export { MoveVisitDialog, type MoveVisitDialogProps } from './MoveVisitDialog';
