// The register's calls to the Service API.
import { api, apiRequest, idempotencyHeaders, uploadFile, uploadedKey } from '../../../core/api';
import type {
  KeySetRecord,
  KeySetState,
  LiftFields,
  LiftRecord,
  MachineRoomKind,
  MachineRoomRecord,
  ObjectRecord,
} from '../shared/registry';
import { maintenanceApi, type PinnedObject } from '../shared/maintenanceApi';

export interface PortalState {
  enabled: boolean;
  token: string | null;
  telegram_url?: string | null;
}

/** An object's pinned mechanic as the plan answers it. */
export type PinnedMechanic = PinnedObject;

export interface RoomFields {
  label: string;
  kind: MachineRoomKind;
  entrance: string | null;
  floorLabel: string | null;
  addressOverride: string | null;
  note: string | null;
  photos: string[];
}

export interface KeySetFields {
  label: string;
  keysCount: number;
  opens: string[];
  storage: string | null;
  state: KeySetState;
}

const enc = encodeURIComponent;

export const objectsApi = {
  list: (options: { sceneBlueprint?: boolean; signal?: AbortSignal } = {}) =>
    api.get<ObjectRecord[]>(
      '/objects',
      { include: options.sceneBlueprint ? 'sceneBlueprint' : undefined },
      options.signal,
    ),
  get: (id: string, signal?: AbortSignal) => api.get<ObjectRecord>(`/objects/${enc(id)}`, undefined, signal),
  lifts: (objectId: string, signal?: AbortSignal) =>
    api.get<LiftRecord[]>(`/objects/${enc(objectId)}/lifts`, undefined, signal),
  allLifts: (objectId?: string, signal?: AbortSignal) =>
    api.get<LiftRecord[]>('/lifts', { objectId }, signal),
  /** One lift has no call of its own: it is picked from its object's lifts; null when missing. */
  async lift(objectId: string, liftId: string, signal?: AbortSignal): Promise<LiftRecord | null> {
    const lifts = await objectsApi.lifts(objectId, signal);
    return lifts.find((lift) => String(lift.id) === String(liftId)) ?? null;
  },
  updateLift: (id: string, fields: Partial<LiftFields>) => api.patch<LiftRecord>(`/lifts/${enc(id)}`, fields),
  /** `requestKey`: one per submission, so a repeat after a lost answer adds nothing twice. */
  addLifts: (objectId: string, lifts: LiftFields[], requestKey: string, allowDuplicate = false) =>
    apiRequest<LiftRecord[]>(`/objects/${enc(objectId)}/lifts`, {
      method: 'POST',
      body: allowDuplicate ? { lifts, allowDuplicate: true } : { lifts },
      headers: idempotencyHeaders(requestKey),
    }),
  deleteLift: (id: string) => api.del<void>(`/lifts/${enc(id)}`),
  reorderLifts: (objectId: string, ids: string[]) =>
    api.put<void>(`/objects/${enc(objectId)}/lifts/order`, { ids }),
  liftPortal: (id: string) => api.get<PortalState>(`/lifts/${enc(id)}/public-portal`),
  setLiftPortal: (id: string, enabled: boolean) =>
    api.put<PortalState>(`/lifts/${enc(id)}/public-portal`, { enabled }),
  objectPortal: (id: string) => api.get<PortalState>(`/objects/${enc(id)}/public-portal`),
  setObjectPortal: (id: string, enabled: boolean) =>
    api.put<PortalState>(`/objects/${enc(id)}/public-portal`, { enabled }),
  /** Pinned mechanics of the given objects (the plan's call, asked in chunks). */
  pinnedMechanics: (objectIds: readonly string[], signal?: AbortSignal): Promise<PinnedMechanic[]> =>
    maintenanceApi.assignment(objectIds, signal),
  machineRooms: async (objectId: string, signal?: AbortSignal) =>
    (
      await api.get<{ records?: MachineRoomRecord[] }>(
        `/objects/${enc(objectId)}/machine-rooms`,
        undefined,
        signal,
      )
    )?.records ?? [],
  machineRoom: (id: string, signal?: AbortSignal) =>
    api.get<MachineRoomRecord>(`/machine-rooms/${enc(id)}`, undefined, signal),
  createRoom: (objectId: string, fields: RoomFields, requestKey: string) =>
    apiRequest<MachineRoomRecord>(`/objects/${enc(objectId)}/machine-rooms`, {
      method: 'POST',
      body: fields,
      headers: idempotencyHeaders(requestKey),
    }),
  updateRoom: (id: string, fields: RoomFields) =>
    api.patch<MachineRoomRecord>(`/machine-rooms/${enc(id)}`, fields),
  setRoomLifts: (id: string, liftIds: string[]) =>
    api.put<void>(`/machine-rooms/${enc(id)}/lifts`, { liftIds }),
  createKeySet: (roomId: string, fields: KeySetFields, requestKey: string) =>
    apiRequest<KeySetRecord>(`/machine-rooms/${enc(roomId)}/key-sets`, {
      method: 'POST',
      body: fields,
      headers: idempotencyHeaders(requestKey),
    }),
  updateKeySet: (id: string, fields: KeySetFields) => api.patch<KeySetRecord>(`/key-sets/${enc(id)}`, fields),
  keySet: (id: string) => api.get<KeySetRecord>(`/key-sets/${enc(id)}`),
  /** Uploads a photo of an object or room and answers its stored key. */
  async uploadPhoto(file: Blob): Promise<string | null> {
    const result = await uploadFile(file, 'object');
    return uploadedKey(result) ?? (typeof result.url === 'string' && result.url ? result.url : null);
  },
};
