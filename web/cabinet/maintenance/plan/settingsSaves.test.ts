import { describe, expect, it } from 'vitest';
import type { PlanSettings } from '../shared/planRecords';
import { createSettingsSaver, type SettingsChange } from './settingsSaves';

const base: PlanSettings = {
  liftsPerDay: 3,
  workdays: [1, 2, 3, 4, 5],
  planDay: 25,
  pushEnabled: true,
  configured: true,
  months: [],
};

/** A server that answers each save only when told to, holding its own copy of the settings. */
function slowServer() {
  let stored = base;
  const calls: { change: SettingsChange; answer(): void; fail(): void }[] = [];
  const save = (change: SettingsChange) =>
    new Promise<PlanSettings>((ok, no) => {
      calls.push({
        change,
        answer: () => {
          stored = { ...stored, ...change };
          ok(stored);
        },
        fail: () => no(new Error('update failed')),
      });
    });
  return { save, calls, stored: () => stored };
}

const settle = () => new Promise((ok) => setTimeout(ok, 0));

describe('serialised settings saves', () => {
  it('sends one change at a time and keeps a newer change through an older answer', async () => {
    const server = slowServer();
    const shown: PlanSettings[] = [];
    const saver = createSettingsSaver(base, { save: server.save, onShown: (s) => shown.push(s) });
    saver.change({ liftsPerDay: 5 });
    saver.change({ planDay: 10 });
    expect(saver.shown()).toMatchObject({ liftsPerDay: 5, planDay: 10 });
    expect(server.calls).toHaveLength(1);

    server.calls[0].answer(); // knows nothing of planDay yet
    await settle();
    expect(saver.shown()).toMatchObject({ liftsPerDay: 5, planDay: 10 });
    expect(server.calls).toHaveLength(2);

    server.calls[1].answer();
    await settle();
    expect(saver.shown()).toEqual(server.stored());
    expect(shown.every((s) => s.liftsPerDay === 5)).toBe(true);
  });

  it('takes back only the failed change', async () => {
    const server = slowServer();
    const failed: SettingsChange[] = [];
    const saver = createSettingsSaver(base, {
      save: server.save,
      onShown: () => {},
      onFailed: (_, change) => failed.push(change),
    });
    saver.change({ workdays: [1, 2, 3] });
    saver.change({ pushEnabled: false });
    server.calls[0].fail();
    await settle();
    expect(failed).toEqual([{ workdays: [1, 2, 3] }]);
    expect(saver.shown()).toMatchObject({ workdays: [1, 2, 3, 4, 5], pushEnabled: false });

    server.calls[1].answer();
    await settle();
    expect(saver.shown()).toEqual({ ...base, pushEnabled: false });
  });

  it('a reload replaces the base but not the changes still on their way', async () => {
    const server = slowServer();
    const saver = createSettingsSaver(base, { save: server.save, onShown: () => {} });
    saver.change({ liftsPerDay: 7 });
    saver.reset({ ...base, planDay: 12 });
    expect(saver.shown()).toMatchObject({ liftsPerDay: 7, planDay: 12 });
  });
});
