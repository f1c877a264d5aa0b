// Turning a ticket into a repair.
export { RepairAction } from './RepairAction';
export { repairOffered, repairPatch, repairTexts, type RepairChoice } from './repairPatch';
