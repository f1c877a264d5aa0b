// The norm's settings as shown: the last answer with the changes still on their way.
import { useEffect, useRef, useState } from 'react';
import { toast } from '../../../core/ui';
import { maintenanceApi } from '../shared/maintenanceApi';
import { maintenanceErrorText } from '../shared/maintenanceErrorText';
import type { PlanSettings } from '../shared/planRecords';
import { createSettingsSaver, type SettingsChange, type SettingsSaver } from './settingsSaves';

export function useSettingsSaver(
  loaded: PlanSettings | null,
): [PlanSettings | null, (change: SettingsChange) => void] {
  const saver = useRef<SettingsSaver | null>(null);
  const [shown, setShown] = useState<PlanSettings | null>(loaded);

  useEffect(() => {
    if (!loaded) return;
    if (saver.current) saver.current.reset(loaded);
    else
      saver.current = createSettingsSaver(loaded, {
        save: (change) => maintenanceApi.saveSettings(change),
        onShown: setShown,
        onSaved: () => toast.show({ text: 'Настройка сохранена', tone: 'success' }),
        onFailed: (failure) =>
          toast.show({
            text: maintenanceErrorText(failure, 'Не удалось сохранить норму выездов'),
            tone: 'danger',
          }),
      });
    setShown(saver.current.shown());
  }, [loaded]);

  return [shown, (change) => saver.current?.change(change)];
}
