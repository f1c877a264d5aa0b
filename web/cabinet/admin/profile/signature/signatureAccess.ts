// Who keeps a handwritten signature: people with a role, except residents and managing companies'
// representatives, who sign nothing of the company's.
const excluded = new Set(['uk_representative', 'public']);

const normalise = (slug: string) => {
  const s = slug.trim().toLowerCase().replace(/-/g, '_');
  return s === 'ukrepresentative' ? 'uk_representative' : s;
};

export function keepsSignature(roles: readonly string[] | undefined): boolean {
  if (!roles || roles.length === 0) return false;
  return roles.every((r) => !excluded.has(normalise(r)));
}
