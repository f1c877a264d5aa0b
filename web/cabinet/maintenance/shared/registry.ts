// The register's records as the client reads them: buildings, their lifts, machine rooms and key sets.

export type LiftKind = 'passenger' | 'freight';

export interface ObjectVideo {
  key: string;
  poster?: string;
  durationMs?: number;
  hasAudio?: boolean;
}

export interface ObjectRecord {
  id: string;
  title: string;
  address: string | null;
  images?: string[];
  videos?: ObjectVideo[];
  liftsCount: number;
  liftsOnlyCount?: number;
  workingLiftsCount: number;
  buildingsCount?: number;
  entrancesCount?: number;
  lat?: number | null;
  lon?: number | null;
  cityId?: string | null;
  districtId?: string | null;
  houseGuid?: string | null;
  geoPrecision?: number | null;
  sceneBlueprint?: unknown;
  updatedAt?: string;
}

export interface LiftRecord {
  id: string;
  objectId: string;
  location: string | null;
  entrance: string | null;
  modelName: string | null;
  factoryNumber: string | null;
  registrationNumber: string | null;
  kind: LiftKind | null;
  stopsCount: number;
  capacity: number;
  nextServiceDate: string | null;
  decommissionedAt: string | null;
  updatedAt?: string;
}

/** What the client writes for a lift: every field of the passport. */
export type LiftFields = Pick<
  LiftRecord,
  | 'location'
  | 'entrance'
  | 'modelName'
  | 'factoryNumber'
  | 'registrationNumber'
  | 'kind'
  | 'stopsCount'
  | 'capacity'
>;

export type MachineRoomKind = 'machine' | 'block' | 'mrl';
export type KeySetState = 'active' | 'lost' | 'retired';

export interface KeyIssueSummary {
  id?: string;
  overdue?: boolean;
  [field: string]: unknown;
}

export interface KeySetRecord {
  id: string;
  label: string;
  keysCount: number;
  opens: string[];
  storage: string | null;
  state: KeySetState;
  issue: KeyIssueSummary | null;
}

export interface MachineRoomRecord {
  id: string;
  objectId?: string;
  label: string;
  kind: MachineRoomKind;
  entrance: string | null;
  floorLabel: string | null;
  addressOverride: string | null;
  note: string | null;
  photos: string[];
  lifts: LiftRecord[];
  address: string | null;
  keySetsCount: number;
  keySets?: KeySetRecord[];
}

export const machineRoomKindLabels: Record<MachineRoomKind, string> = {
  machine: 'Машинное помещение',
  block: 'Блочное помещение',
  mrl: 'Без машинного помещения',
};

export const keySetStateLabels: Record<KeySetState, string> = {
  active: 'В обороте',
  lost: 'Утерян',
  retired: 'Выведен из обращения',
};
