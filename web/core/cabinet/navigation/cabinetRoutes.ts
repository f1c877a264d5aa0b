// How cabinet pages link to each other. Each area's manifest declares the links to its own pages
// with these helpers; query values are URL-encoded and empty ones are left out.

type QueryValue = string | number | null | undefined;

export type Id = string | number;

/** An address with its query: empty values are left out. */
export function withQuery(path: string, query: Record<string, QueryValue>): string {
  const parts: string[] = [];
  for (const [name, value] of Object.entries(query)) {
    if (value === null || value === undefined || value === '') continue;
    parts.push(`${encodeURIComponent(name)}=${encodeURIComponent(String(value))}`);
  }
  return parts.length > 0 ? `${path}?${parts.join('&')}` : path;
}

/** A section of a work page is named by the fragment. */
export function withSection(path: string, section?: string | null): string {
  return section ? `${path}#${encodeURIComponent(section)}` : path;
}
