// What the creation form loads: the objects and, for those who assign, the performers; then the
// lifts of the chosen object. An answer for an object no longer chosen is dropped.
import { useCallback, useEffect, useState } from 'react';
import { usersApi } from '../../../../core/api';
import { capabilitiesStore, type CapabilitiesState } from '../../../../core/cabinet';
import { useStore } from '../../../../core/store/useStore';
import { objectsApi } from '../../../maintenance/objects';
import { texts, type FormLift, type FormMechanic, type FormObject } from './ticketFormModel';

export const assignRight = 'tickets.assign';

export interface FormData {
  state: 'loading' | 'failed' | 'ready';
  error: string;
  objects: FormObject[];
  /** Null without the right to assign. */
  mechanics: FormMechanic[] | null;
  retry(): void;
}

export interface ObjectLifts {
  /** Null while loading, when failed or with no object. */
  lifts: FormLift[] | null;
  loading: boolean;
  failed: boolean;
  retry(): void;
}

const messageOf = (error: unknown, fallback: string) =>
  error instanceof Error && error.message ? error.message : fallback;

const byName = new Intl.Collator('ru-RU');

interface UserRow {
  id?: string | number;
  name?: string | null;
  availableRoles?: readonly string[] | null;
}

/** Users holding a performer role of the company, by name. */
export function mechanicsOf(
  users: readonly UserRow[],
  isPerformer: (roles: readonly string[]) => boolean,
): FormMechanic[] {
  return users
    .filter((u) => u.id !== undefined && u.id !== '' && isPerformer(u.availableRoles ?? []))
    .map((u) => ({ id: String(u.id), name: u.name?.trim() || String(u.id) }))
    .sort((a, b) => byName.compare(a.name, b.name));
}

const rightsOf = (s: CapabilitiesState) => (s.ready ? s.perms.includes(assignRight) : null);

export function useFormData(): FormData {
  // Null until the rights are loaded: whether to load the people depends on them.
  const canAssign = useStore(capabilitiesStore, rightsOf);
  const [attempt, setAttempt] = useState(0);
  const key = canAssign === null ? '' : `${canAssign}:${attempt}`;
  // The last answer and the load it answered; a newer load shows as loading over the older data.
  const [result, setResult] = useState<
    { key: string } & Omit<FormData, 'retry' | 'state'> & { failed: boolean }
  >({
    key: '',
    failed: false,
    error: '',
    objects: [],
    mechanics: null,
  });

  useEffect(() => {
    if (canAssign === null) return;
    let current = true;
    Promise.all([
      objectsApi.list(),
      canAssign ? usersApi.list().then((users) => users ?? []) : Promise.resolve(null),
    ]).then(
      ([objects, users]) => {
        if (!current) return;
        setResult({
          key,
          failed: false,
          error: '',
          objects: (objects ?? []).map((o) => ({ id: String(o.id), title: o.title })),
          mechanics: users ? mechanicsOf(users, capabilitiesStore.isPerformer) : null,
        });
      },
      (error: unknown) => {
        if (current)
          setResult((r) => ({ ...r, key, failed: true, error: messageOf(error, texts.loadFailed) }));
      },
    );
    return () => {
      current = false;
    };
  }, [canAssign, key]);

  const retry = useCallback(() => setAttempt((n) => n + 1), []);
  const settled = key !== '' && result.key === key;
  return {
    state: !settled ? 'loading' : result.failed ? 'failed' : 'ready',
    error: result.error,
    objects: result.objects,
    mechanics: result.mechanics,
    retry,
  };
}

export function useObjectLifts(objectId: string): ObjectLifts {
  const [attempt, setAttempt] = useState(0);
  const key = objectId ? `${attempt}:${objectId}` : '';
  const [result, setResult] = useState<{ key: string; lifts: FormLift[] | null }>({ key: '', lifts: null });

  useEffect(() => {
    if (!objectId) return;
    // Leaving the object (or retrying) aborts the call, and an answer that still arrives is dropped.
    const abort = new AbortController();
    objectsApi.lifts(objectId, abort.signal).then(
      (lifts) => {
        if (!abort.signal.aborted)
          setResult({ key, lifts: (lifts ?? []).map((l) => ({ ...l, id: String(l.id) })) });
      },
      () => {
        if (!abort.signal.aborted) setResult({ key, lifts: null });
      },
    );
    return () => abort.abort();
  }, [objectId, key]);

  const retry = useCallback(() => setAttempt((n) => n + 1), []);
  const settled = key !== '' && result.key === key;
  return {
    lifts: settled ? result.lifts : null,
    loading: key !== '' && !settled,
    failed: settled && result.lifts === null,
    retry,
  };
}
