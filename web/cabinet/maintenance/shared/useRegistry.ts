// The company's buildings and lifts, which the maintenance screens read for labels and filters.
import { useMemo } from 'react';
import { objectsApi } from '../objects';
import type { LiftRecord, ObjectRecord } from './registry';
import { useLoad } from './useLoad';

export interface RegistryData {
  objects: ObjectRecord[];
  lifts: LiftRecord[];
}

/** Buildings and lifts by id (ids compared as strings). */
export interface RegistryLookup {
  objects: ReadonlyMap<string, ObjectRecord>;
  lifts: ReadonlyMap<string, LiftRecord>;
}

// A list that fails to load leaves its labels blank rather than failing the screen.
async function loadRegistry(signal: AbortSignal): Promise<RegistryData> {
  const [objects, lifts] = await Promise.all([
    objectsApi.list({ signal }).catch((): ObjectRecord[] => []),
    objectsApi.allLifts(undefined, signal).catch((): LiftRecord[] => []),
  ]);
  return { objects: objects ?? [], lifts: lifts ?? [] };
}

export const objectLabel = (o: ObjectRecord) => o.title || o.address || 'Объект';

/** The buildings and lifts as the journal export dialog offers them. */
export function exportChoices(data: RegistryData | null, liftLabel: (lift: LiftRecord) => string) {
  return {
    objects: (data?.objects ?? []).map((o) => ({ id: String(o.id), label: objectLabel(o) })),
    lifts: (data?.lifts ?? []).map((l) => ({
      id: String(l.id),
      objectId: String(l.objectId),
      label: liftLabel(l),
    })),
  };
}

export function useRegistry() {
  const load = useLoad('registry', loadRegistry, '');
  const lookup: RegistryLookup = useMemo(
    () => ({
      objects: new Map((load.data?.objects ?? []).map((o) => [String(o.id), o])),
      lifts: new Map((load.data?.lifts ?? []).map((l) => [String(l.id), l])),
    }),
    [load.data],
  );
  return { ...load, lookup };
}
