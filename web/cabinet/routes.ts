// How cabinet pages link to each other: every area's link builders in one object.
import { coreArea, mergeAreaRoutes } from '../core/cabinet/areas';
import * as sections from './sections';

export const cabinetRoutes = mergeAreaRoutes([coreArea, ...Object.values(sections)]);
