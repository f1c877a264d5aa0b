// The area's public face: other areas and the composition in sections.ts import only this.
export { objectsArea } from './manifest';
export { objectsApi, type PinnedMechanic, type PortalState } from './objectsApi';
export { lastObjectsListUrl } from './catalogRows';
