// The cabinet's core: its gate, the rights, the sidebar's sections, the addresses and the tab workspace.
export {
  capabilitiesStore,
  canNavIn,
  type CapabilitiesState,
  type LiveFrame,
  type LiveSubscribe,
} from './access/capabilitiesStore';
export { useCapabilities } from './access/useCapabilities';
export {
  groupRights,
  rightGroups,
  rightLabel,
  rightSections,
  type ShownRightGroup,
} from './access/rightsVocabulary';
export { roleLabel, roleLabels } from './access/roleLabels';
export { routeRightFor, refusedSection, refusalText, type RouteRight } from './access/routeRights';
export type { RightKey } from './access/rightsVocabulary';
export {
  navGroupTitles,
  activeNavItem,
  visibleNavSections,
  type NavGroup,
  type NavItem,
} from './navigation/navSections';
export { sectionKeyOf, sectionTitles, tabTitleOf } from './navigation/sectionKeys';
export { headerTitleOf, type HeaderTitle } from './navigation/headerTitles';
export { withQuery, withSection } from './navigation/cabinetRoutes';
export * from './areas';
export { AreasContext, useAreas } from './areas/AreasContext';
export { CabinetLayout } from './gate/CabinetLayout';
export { CabinetWorkspace, useWorkspaceController } from './workspace/CabinetWorkspace';
export {
  WorkspaceContext,
  useWorkspace,
  useTabLocation,
  usePageRouter,
  usePageTitle,
  usePageCounter,
  useBreadcrumbs,
  PageHeaderActions,
  type PageRouter,
  type WorkspaceContextValue,
} from './workspace/WorkspaceContext';
export { setNavCounter } from './frame/navCounters';
export { CompanyNav, type CompanyPage, type CompanySection } from './frame/company/CompanyNav';
export { formatCompanyName, type CompanyName } from './frame/company/companyName';
