// Labels of the built-in role slugs; a company may also define roles of its own.

const roleNames: Readonly<Record<string, string>> = {
  admin: 'Администратор',
  director: 'Директор',
  dispatcher: 'Диспетчер',
  mechanic: 'Механик',
  uk_representative: 'Представитель УК',
  ukrepresentative: 'Представитель УК',
  'uk-representative': 'Представитель УК',
  public: 'Житель',
  bot: 'Орвик (бот)',
};

/** A role's label; an unknown slug is shown as itself. */
export function roleLabel(slug: string): string {
  return Object.prototype.hasOwnProperty.call(roleNames, slug) ? roleNames[slug] : slug;
}

/** A list of roles as one line. */
export function roleLabels(slugs: readonly string[]): string {
  return slugs.map(roleLabel).join(', ');
}
