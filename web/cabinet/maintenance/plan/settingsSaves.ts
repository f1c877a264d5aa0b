// Plan settings saved one change at a time. The screen shows the server's last answer with every
// change still waiting on top, so a late answer cannot wipe a newer change, and a failure takes back
// only its own change.
import type { PlanSettings } from '../shared/planRecords';

export type SettingsChange = Partial<
  Pick<PlanSettings, 'liftsPerDay' | 'workdays' | 'planDay' | 'pushEnabled'>
>;

export interface SettingsSaverOptions {
  save(change: SettingsChange): Promise<PlanSettings>;
  /** The settings as the screen should show them now. */
  onShown(settings: PlanSettings): void;
  onSaved?(): void;
  onFailed?(failure: unknown, change: SettingsChange): void;
}

export interface SettingsSaver {
  change(change: SettingsChange): void;
  /** A fresh load from the server: the base under the waiting changes. */
  reset(settings: PlanSettings): void;
  shown(): PlanSettings;
}

export function createSettingsSaver(initial: PlanSettings, options: SettingsSaverOptions): SettingsSaver {
  let confirmed = initial;
  const waiting: SettingsChange[] = [];
  let running = false;

  const shown = () =>
    waiting.reduce<PlanSettings>((settings, change) => ({ ...settings, ...change }), confirmed);
  const publish = () => options.onShown(shown());

  async function drain() {
    if (running) return;
    running = true;
    while (waiting.length > 0) {
      const change = waiting[0];
      try {
        confirmed = await options.save(change);
        waiting.shift();
        publish();
        options.onSaved?.();
      } catch (failure) {
        waiting.shift();
        publish();
        options.onFailed?.(failure, change);
      }
    }
    running = false;
  }

  return {
    change(change) {
      waiting.push(change);
      publish();
      void drain();
    },
    reset(settings) {
      confirmed = settings;
      publish();
    },
    shown,
  };
}
