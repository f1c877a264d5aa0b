import { describe, expect, it, vi } from 'vitest';
import { submissionKeys } from '../../../core/api/requestKey';
import type { MachineRoomRecord } from '../shared/registry';
import type { RoomFields } from './objectsApi';
import { roomLabelRequired, saveRoom, type RoomCalls, type RoomSaveSession } from './roomSave';

const fields: RoomFields = {
  label: ' Машинное №1 ',
  kind: 'machine',
  entrance: '1',
  floorLabel: null,
  addressOverride: null,
  note: null,
  photos: [],
};

function fakeCalls(liftFailures: number) {
  let failuresLeft = liftFailures;
  const calls = {
    createRoom: vi.fn(
      async (_objectId: string, _fields: RoomFields, _key: string) => ({ id: 'room-1' }) as MachineRoomRecord,
    ),
    updateRoom: vi.fn(async (_id: string, _fields: RoomFields) => ({ id: 'room-1' }) as MachineRoomRecord),
    setRoomLifts: vi.fn(async (_id: string, _liftIds: string[]) => {
      if (failuresLeft-- > 0) throw new Error('Нет связи');
    }),
  } satisfies RoomCalls;
  return calls;
}

const newSession = (roomId: string | null = null): RoomSaveSession => ({ roomId, keyFor: submissionKeys() });

describe('saveRoom', () => {
  it('after the lifts call failed, saving again updates the created room instead of a second create', async () => {
    const calls = fakeCalls(1);
    const session = newSession();
    const draft = { fields, liftIds: ['l1', 'l2'] };
    await expect(saveRoom(calls, 'o1', draft, session)).rejects.toThrow('Нет связи');
    await expect(saveRoom(calls, 'o1', draft, session)).resolves.toBe('room-1');
    expect(calls.createRoom).toHaveBeenCalledTimes(1);
    expect(calls.createRoom.mock.calls[0][1].label).toBe('Машинное №1');
    expect(calls.updateRoom).toHaveBeenCalledWith('room-1', { ...fields, label: 'Машинное №1' });
    expect(calls.setRoomLifts).toHaveBeenLastCalledWith('room-1', ['l1', 'l2']);
  });

  it('repeats a failed create with the same key, and a changed room with a new one', async () => {
    const calls = fakeCalls(0);
    calls.createRoom.mockRejectedValueOnce(new Error('lost')).mockRejectedValueOnce(new Error('lost'));
    const session = newSession();
    await expect(saveRoom(calls, 'o1', { fields, liftIds: [] }, session)).rejects.toThrow();
    await expect(saveRoom(calls, 'o1', { fields, liftIds: [] }, session)).rejects.toThrow();
    await saveRoom(calls, 'o1', { fields: { ...fields, note: 'Ключ у консьержа' }, liftIds: [] }, session);
    const keys = calls.createRoom.mock.calls.map((call) => call[2]);
    expect(keys[0]).toBe(keys[1]);
    expect(keys[2]).not.toBe(keys[1]);
  });

  it('edits an existing room and refuses an empty name before any call', async () => {
    const calls = fakeCalls(0);
    await saveRoom(calls, 'o1', { fields, liftIds: [] }, newSession('room-9'));
    expect(calls.createRoom).not.toHaveBeenCalled();
    expect(calls.updateRoom.mock.calls[0][0]).toBe('room-9');
    await expect(
      saveRoom(calls, 'o1', { fields: { ...fields, label: '  ' }, liftIds: [] }, newSession()),
    ).rejects.toThrow(roomLabelRequired);
    expect(calls.createRoom).not.toHaveBeenCalled();
  });
});
