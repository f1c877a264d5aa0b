// The registry inside the cabinet's React tree. The app builds it from web/cabinet/sections.ts and
// gives it to CabinetLayout, so core never imports an area.
import { createContext, useContext } from 'react';
import type { AreaRegistry } from './registry';

export const AreasContext = createContext<AreaRegistry | null>(null);

export function useAreas(): AreaRegistry {
  const areas = useContext(AreasContext);
  if (!areas) throw new Error('useAreas is used outside the cabinet workspace');
  return areas;
}
