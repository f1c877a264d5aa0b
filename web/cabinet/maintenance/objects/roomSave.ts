// Saving a machine room takes two calls: the room, then its lifts. The created room's id is kept,
// so that when the second call fails, saving again updates that room instead of making another.
import type { MachineRoomRecord } from '../shared/registry';
import type { RoomFields } from './objectsApi';

export interface RoomCalls {
  createRoom(objectId: string, fields: RoomFields, requestKey: string): Promise<MachineRoomRecord>;
  updateRoom(id: string, fields: RoomFields): Promise<MachineRoomRecord>;
  setRoomLifts(id: string, liftIds: string[]): Promise<void>;
}

export interface RoomDraft {
  fields: RoomFields;
  liftIds: string[];
}

/** One open room dialog: the room it edits, or the one its first save created. */
export interface RoomSaveSession {
  roomId: string | null;
  keyFor(body: unknown): string;
}

export const roomLabelRequired = 'Укажите название помещения.';

/** Saves the room and its lifts; answers the room's id. Throws the first failure. */
export async function saveRoom(
  calls: RoomCalls,
  objectId: string,
  draft: RoomDraft,
  session: RoomSaveSession,
): Promise<string> {
  if (!draft.fields.label.trim()) throw new Error(roomLabelRequired);
  const fields = { ...draft.fields, label: draft.fields.label.trim() };
  if (session.roomId === null) {
    const room = await calls.createRoom(objectId, fields, session.keyFor({ objectId, fields }));
    session.roomId = String(room.id);
  } else {
    await calls.updateRoom(session.roomId, fields);
  }
  await calls.setRoomLifts(session.roomId, draft.liftIds);
  return session.roomId;
}
