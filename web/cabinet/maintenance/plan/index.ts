// The area's public face: other areas and the composition in sections.ts import only this.
export { planArea } from './manifest';
export { WorkSectionTabs, type WorkSectionTabsProps } from './WorkSectionTabs';
export { MoveVisitDialog, type MoveVisitDialogProps } from './MoveVisitDialog';
// Works reads the plan's day labels under these names.
export {
  dayOf as isoDay,
  compactWeekdayDay as shortDayLabel,
  inlineWeekdayDay as longDayLabel,
  dayMonth as dayMonthLabel,
  firstDayOf as firstDay,
  lastDayOf as lastDay,
} from '../../../core/dates';
