// The kinds of notifications a person can turn off for themselves.
export const preferenceRows = [
  { key: 'ticketNewEnabled', label: 'Новые заявки' },
  { key: 'ticketStatusEnabled', label: 'Статусы заявок', description: 'Смена статуса и назначения' },
  { key: 'chatEnabled', label: 'Сообщения и звонки' },
  { key: 'reactionsEnabled', label: 'Реакции на сообщения' },
  { key: 'chatPreviewDirectEnabled', label: 'Текст в личных чатах' },
  { key: 'chatPreviewGroupEnabled', label: 'Текст в группах' },
] as const;

export type PreferenceKey = (typeof preferenceRows)[number]['key'];
export type Preferences = Record<PreferenceKey, boolean>;

/** The answer read as six switches; a missing key is on, as the server's default. */
export function readPreferences(answer: unknown): Preferences {
  const source = (typeof answer === 'object' && answer !== null ? answer : {}) as Record<string, unknown>;
  const values = {} as Preferences;
  for (const row of preferenceRows) values[row.key] = source[row.key] !== false;
  return values;
}
