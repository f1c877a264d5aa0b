// What areas and the app use to declare and compose the cabinet's areas. Everything here is plain
// data and runs in Node too (the build reads the registry); the React side is AreasContext.
export {
  defineArea,
  type AreaManifest,
  type AreaNavEntry,
  type AreaPage,
  type AreaRoutes,
  type AreaQuickAction,
  type AreaSearchProvider,
  type PageModule,
  type SearchFinder,
  type SearchHit,
} from './types';
export { buildAreaRegistry, pageInstanceKey, type AreaRegistry } from './registry';
export { coreArea } from './coreArea';
export { pathStartsWith } from '../navigation/navSections';
export { withQuery, withSection, type Id } from '../navigation/cabinetRoutes';
export { mergeAreaRoutes } from './routes';
