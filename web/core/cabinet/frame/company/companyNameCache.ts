// Company names by company id, for the sidebar and the account menu. Filled once per page from the
// person's sessions and kept in browser storage; an account whose company was never active in this
// browser still has a name: the one its stored user carries.
import { api } from '../../../api/apiRequest';
import { localStore } from '../../../auth/browserStorage';
import type { SessionRecord } from '../../../auth/sessionTypes';
import { createStore } from '../../../store/createStore';

const storageKey = 'velmo.companyNames';

type Names = Record<string, string>;

function storedNames(): Names {
  const value = localStore.readJson(storageKey);
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return {};
  return Object.fromEntries(
    Object.entries(value as Record<string, unknown>).filter(
      (entry): entry is [string, string] => typeof entry[1] === 'string' && entry[1] !== '',
    ),
  );
}

export const companyNameCache = createStore<{ names: Names }>({ names: storedNames() });

interface SessionRow {
  company?: unknown;
  company_name?: unknown;
}

let filled: Promise<void> | null = null;

/** GET /users/me/sessions once per page; failures are ignored (and a later page tries again). */
export function fillCompanyNames(): Promise<void> {
  filled ??= api.get<{ sessions?: SessionRow[] }>('/users/me/sessions').then(
    (answer) => {
      const names: Names = { ...companyNameCache.getState().names };
      for (const row of answer?.sessions ?? []) {
        if (typeof row.company === 'string' && typeof row.company_name === 'string' && row.company_name)
          names[row.company] = row.company_name;
      }
      localStore.set(storageKey, JSON.stringify(names));
      companyNameCache.setState({ names });
    },
    () => undefined,
  );
  return filled;
}

/** The name of a company: the cache, else the stored user of an account in that company, else null. */
export function companyNameOf(
  names: Names,
  company: string | null,
  records: readonly Pick<SessionRecord, 'company' | 'user'>[],
): string | null {
  if (!company) return null;
  if (names[company]) return names[company];
  for (const record of records) {
    const name = record.user.companyName;
    if (record.company === company && typeof name === 'string' && name !== '') return name;
  }
  return null;
}
