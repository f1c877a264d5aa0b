import { describe, expect, it } from 'vitest';
import { ticket } from '../testFixtures';
import type { DetailsRights } from './contract';
import { detailsRights, noRights, rightTester } from './detailsRights';
import { mainAction } from './detailsRules';

const manager = ['tickets.update.any', 'tickets.delete', 'tickets.assign'];
const mechanic = ['tickets.list', 'tickets.action.accept', 'tickets.action.complete'];
const granted = (perms: string[]) => (right: string) => perms.includes(right);

type Flag = keyof DetailsRights;
const on = (...flags: Flag[]) => flags;

describe('detailsRights', () => {
  // status, assignee, perms, the flags that must be true (all others false)
  const cases: [string, string, string | null, string[], Flag[]][] = [
    ['manager on a new ticket', 'new', null, manager, on('manage', 'accept', 'remove', 'assign')],
    ['mechanic on a new ticket of someone else', 'new', 'u2', mechanic, on('accept')],
    ['assigned mechanic in progress', 'in_progress', 'me', mechanic, on('report', 'close')],
    ['other mechanic in progress sees no composer', 'in_progress', 'u2', mechanic, on()],
    [
      'manager in progress, not assigned',
      'in_progress',
      'u2',
      manager,
      on('manage', 'close', 'remove', 'assign'),
    ],
    ['assigned mechanic while waiting', 'waiting', 'me', mechanic, on('resume')],
    ['manager while waiting', 'waiting', null, manager, on('manage', 'resume', 'remove', 'assign')],
    ['assigned mechanic on completed', 'completed', 'me', mechanic, on('report')],
    [
      'manager on completed',
      'completed',
      'u2',
      manager,
      on('manage', 'report', 'archive', 'remove', 'assign'),
    ],
    ['assigned mechanic loses the report once archived', 'archived', 'me', mechanic, on()],
    [
      'manager on archived',
      'archived',
      'me',
      manager,
      on('manage', 'report', 'unarchive', 'remove', 'assign'),
    ],
  ];

  it.each(cases)('%s', (_, status, assignee, perms, flags) => {
    const rights = detailsRights(
      ticket('t', undefined, { status, assignedMechanicId: assignee }),
      granted(perms),
      'me',
      false,
    );
    const expected = Object.fromEntries(Object.keys(noRights).map((k) => [k, flags.includes(k as Flag)]));
    expect(rights).toEqual(expected);
  });

  it('allows nothing on a local ticket, nor on one assigned to a numeric id when nobody is signed in', () => {
    const all = (right: string) => Boolean(right);
    expect(detailsRights(ticket('t', undefined, { status: 'new' }), all, 'me', true)).toEqual(noRights);
    const numeric = ticket('t', undefined, {
      status: 'in_progress',
      assignedMechanicId: 7 as unknown as string,
    });
    expect(detailsRights(numeric, granted(mechanic), '7', false).close).toBe(true);
    expect(detailsRights(numeric, granted(mechanic), '', false).close).toBe(false);
  });

  it('grants every right until the rights are loaded', () => {
    expect(rightTester({ ready: false, perms: [] })('tickets.delete')).toBe(true);
    expect(rightTester({ ready: true, perms: [] })('tickets.delete')).toBe(false);
  });
});

describe('mainAction', () => {
  const rights = (flags: Flag[]): DetailsRights =>
    ({ ...noRights, ...Object.fromEntries(flags.map((f) => [f, true])) }) as DetailsRights;
  it.each([
    [on('accept', 'close', 'archive'), 'accept'],
    [on('resume', 'close'), 'resume'],
    [on('close', 'archive'), 'close'],
    [on('archive', 'unarchive'), 'archive'],
    [on('unarchive', 'manage'), null],
  ] as const)('%j gives %s', (flags, expected) => {
    expect(mainAction(rights([...flags]))).toBe(expected);
  });
});
