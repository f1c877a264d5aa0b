import { describe, expect, it } from 'vitest';
import { ticket } from '../../testFixtures';
import { editorPatch, editorValues, instantOf, kindOptions } from './editorModel';

const stuck = ticket('t1', '2026-03-05T10:00:00.000Z', {
  status: 'in_progress',
  ticketType: 'stuck',
  objectId: 'o1',
  objectName: 'ЖК Солнечный',
  liftId: 'l1',
  liftName: 'Подъезд 1',
  description: ' Застряли ',
  assignedMechanicId: 'm1',
  assignedMechanicName: 'Сергей Петров',
  eventTime: new Date(2026, 2, 5, 9, 7).toISOString(),
});
const context = {
  base: stuck,
  objectTitle: 'ЖК Солнечный',
  liftName: undefined,
  assign: true,
  mechanicName: 'Сергей Петров',
};

describe('editor model', () => {
  it('reads local date and time, and a new date without time counts as midnight', () => {
    const values = editorValues(stuck);
    expect(values).toMatchObject({
      eventDate: '2026-03-05',
      eventClock: '09:07',
      resolutionDate: '',
      resolutionClock: '',
    });
    expect(instantOf('2026-03-06', '')).toBe(new Date(2026, 2, 6, 0, 0).toISOString());
    expect(instantOf('', '10:00')).toBeNull();
  });

  it('sends the whole form, the status only when changed', () => {
    const values = { ...editorValues(stuck), resolutionDate: '2026-03-05', resolutionClock: '09:40' };
    expect(editorPatch(values, context)).toEqual({
      objectId: 'o1',
      objectName: 'ЖК Солнечный',
      liftId: 'l1',
      liftName: 'Подъезд 1',
      description: 'Застряли',
      ticketType: 'stuck',
      assignedMechanicId: 'm1',
      assignedMechanicName: 'Сергей Петров',
      eventTime: stuck.eventTime,
      resolutionTime: new Date(2026, 2, 5, 9, 40).toISOString(),
    });
    expect(editorPatch({ ...values, status: 'waiting' }, context).status).toBe('waiting');
  });

  it('clears the mechanic and the lift, and leaves the mechanic alone without the right to assign', () => {
    const values = { ...editorValues(stuck), mechanicId: '', liftId: '', eventDate: '' };
    const patch = editorPatch(values, context);
    expect(patch).toMatchObject({
      assignedMechanicId: '',
      assignedMechanicName: '',
      liftId: null,
      liftName: null,
      eventTime: null,
    });
    expect(editorPatch(values, { ...context, assign: false })).not.toHaveProperty('assignedMechanicId');
  });

  it("offers the creatable kinds plus the ticket's own other kind", () => {
    expect(kindOptions('repair').map((o) => o.value)).toEqual([
      'emergency',
      'stopped',
      'stuck',
      'intercom',
      'repair',
    ]);
    expect(kindOptions('stuck')).toHaveLength(4);
  });
});
