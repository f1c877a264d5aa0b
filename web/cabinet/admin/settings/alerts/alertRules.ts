// The company's rules for proactive alerts, as strings the Service API keeps, read with their defaults.
export type AlertKey =
  | 'proactive_alerts_enabled'
  | 'alert_sla_enabled'
  | 'alert_anomaly_enabled'
  | 'alert_roles'
  | 'alert_warn_minutes'
  | 'alert_sensitivity';

export type AlertSettings = Record<AlertKey, string>;

export const alertKeys: readonly AlertKey[] = [
  'proactive_alerts_enabled',
  'alert_sla_enabled',
  'alert_anomaly_enabled',
  'alert_roles',
  'alert_warn_minutes',
  'alert_sensitivity',
];

export const warnMinuteChoices = [15, 30, 60, 120, 240] as const;

export const sensitivityChoices = [
  { value: 'low', label: 'Низкая' },
  { value: 'medium', label: 'Средняя' },
  { value: 'high', label: 'Высокая' },
] as const;

/** The recipients shown until the role options arrive. */
export const defaultRecipientRoles = ['director', 'dispatcher', 'admin'] as const;

export function readAlertSettings(settings: Record<string, unknown>): AlertSettings {
  const out = {} as AlertSettings;
  for (const key of alertKeys) {
    const value = settings[key];
    out[key] = typeof value === 'string' ? value : value == null ? '' : String(value);
  }
  return out;
}

/** A switch that is on unless it says "false" (empty means the default, on). */
export const isOn = (value: string) => value !== 'false';

export function warnMinutes(value: string): number {
  const n = Number(value);
  return (warnMinuteChoices as readonly number[]).includes(n) ? n : 60;
}

export function sensitivity(value: string): string {
  return sensitivityChoices.some((c) => c.value === value) ? value : 'medium';
}

export function selectedRoles(value: string): string[] {
  return value
    .split(',')
    .map((s) => s.trim())
    .filter(Boolean);
}

/** "за 15 мин", "за 1 час", "за 2 ч". */
export function warnLabel(minutes: number): string {
  const time = minutes < 60 ? `${minutes} мин` : minutes === 60 ? '1 час' : `${minutes / 60} ч`;
  return `за ${time}`;
}

/** What a saved change confirms. */
export function savedText(key: AlertKey, value: string): string {
  switch (key) {
    case 'proactive_alerts_enabled':
      return isOn(value) ? 'Оповещения включены' : 'Оповещения выключены';
    case 'alert_roles':
      return selectedRoles(value).length > 0
        ? 'Получатели сохранены'
        : 'Получатели по праву назначения заявок';
    case 'alert_warn_minutes':
      return 'Окно предупреждения сохранено';
    case 'alert_sensitivity':
      return 'Чувствительность сохранена';
    default:
      return 'Сохранено';
  }
}
