// The objects area: its pages (each loaded on first use) and what other areas reuse.
import type { ComponentType } from 'react';

export { objectsApi, type PinnedMechanic, type PortalState } from './objectsApi';
export { lastObjectsListUrl } from './catalogRows';

export interface AreaPage {
  path: string;
  load: () => Promise<{ default: ComponentType }>;
}

export const objectsPages: readonly AreaPage[] = [
  { path: '/cabinet/objects/', load: () => import('./ObjectsCatalogPage') },
  { path: '/cabinet/objects/view/', load: () => import('./ObjectCardPage') },
  { path: '/cabinet/objects/lifts/', load: () => import('./ObjectLiftsPage') },
  { path: '/cabinet/objects/lift/', load: () => import('./LiftCardPage') },
];
