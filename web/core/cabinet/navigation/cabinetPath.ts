// Cabinet addresses as the workspace compares them.

export const cabinetRoot = '/cabinet';

/** A path with its trailing "/" removed ("/cabinet/" → "/cabinet"), as the section rules read it. */
export function bareCabinetPath(path: string): string {
  const bare = path.replace(/\/+$/, '');
  return bare === '' ? '/' : bare;
}

/** True for "/cabinet" and every path below it. */
export function isCabinetPath(path: string): boolean {
  return path === cabinetRoot || path.startsWith(`${cabinetRoot}/`);
}

/** Path, query and fragment of an address, split. */
export function splitAddress(address: string): { path: string; search: string; hash: string } {
  const hashAt = address.indexOf('#');
  const beforeHash = hashAt < 0 ? address : address.slice(0, hashAt);
  const hash = hashAt < 0 ? '' : address.slice(hashAt);
  const queryAt = beforeHash.indexOf('?');
  return {
    path: queryAt < 0 ? beforeHash : beforeHash.slice(0, queryAt),
    search: queryAt < 0 ? '' : beforeHash.slice(queryAt),
    hash,
  };
}

/** The path of an address without its trailing "/". */
export function barePathOf(address: string): string {
  return bareCabinetPath(splitAddress(address).path);
}
