/** Joins class names; anything that is not a non-empty string (false, null, 0) is skipped. */
export function cx(...names: unknown[]): string {
  return names.filter((name): name is string => typeof name === 'string' && name !== '').join(' ');
}
