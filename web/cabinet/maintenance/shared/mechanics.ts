// The people a plan's visits can be given to: performers of the company, by name.
import { useEffect, useState } from 'react';
import { usersApi } from '../../../core/api';
import { capabilitiesStore } from '../../../core/cabinet';

export interface Mechanic {
  id: string;
  name: string;
}

interface UserRow {
  id?: string | number;
  name?: string | null;
  availableRoles?: readonly string[] | null;
}

const byName = new Intl.Collator('ru-RU');

/** Performers among the users (the company's performer roles, else "mechanic"), sorted by name. */
export function performersOf(
  users: readonly UserRow[],
  isPerformer: (roles: readonly string[]) => boolean = capabilitiesStore.isPerformer,
): Mechanic[] {
  return users
    .filter((user) => user.id !== undefined && user.id !== '' && isPerformer(user.availableRoles ?? []))
    .map((user) => ({ id: String(user.id), name: user.name?.trim() || String(user.id) }))
    .sort((a, b) => byName.compare(a.name, b.name));
}

export async function loadMechanics(): Promise<Mechanic[]> {
  return performersOf((await usersApi.list()) ?? []);
}

/** The performers for an assignment field; none while `enabled` is false or when the list fails. */
export function useMechanics(enabled: boolean): Mechanic[] {
  const [mechanics, setMechanics] = useState<Mechanic[]>([]);
  useEffect(() => {
    if (!enabled) return;
    let current = true;
    loadMechanics().then(
      (list) => current && setMechanics(list),
      () => current && setMechanics([]),
    );
    return () => {
      current = false;
    };
  }, [enabled]);
  return mechanics;
}
