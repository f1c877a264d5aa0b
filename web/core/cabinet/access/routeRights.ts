// The rights a section page needs before it opens. The areas' manifests declare the rows; the
// registry orders them most specific prefix first, and the first row whose prefix starts the path decides.
import { bareCabinetPath } from '../navigation/cabinetPath';
import type { RightKey } from './rightsVocabulary';

export interface RouteRight {
  prefix: string;
  /** Every one of these is needed. */
  rights: readonly RightKey[];
  /** How the refusal names the section: "Нет доступа в {section}." */
  section: string;
}

/** The row that decides a path, or undefined when the path needs no right. */
export function routeRightFor(rows: readonly RouteRight[], path: string): RouteRight | undefined {
  const bare = bareCabinetPath(path);
  return rows.find((row) => bare.startsWith(row.prefix));
}

/** The rows in the order they are tried: a longer prefix is more specific, so it comes first. */
export function orderRouteRights(rows: readonly RouteRight[]): RouteRight[] {
  return [...rows].sort((a, b) => b.prefix.length - a.prefix.length);
}

/** The section name of the refusal, or null when the rights held open the path. */
export function refusedSection(
  rows: readonly RouteRight[],
  path: string,
  can: (right: string) => boolean,
): string | null {
  const row = routeRightFor(rows, path);
  if (!row || row.rights.every(can)) return null;
  return row.section;
}

/** The refusal text of a section. */
export function refusalText(section: string): string {
  return `Нет доступа в ${section}. Доступ выдает администратор компании.`;
}
