// A completed sign-in is written to browser storage; the page load that follows builds the session
// store from it. Company accounts and the service's staff accounts are kept apart.
import { localStore } from '../browserStorage';
import { recordFromSignIn } from '../sessionKey';
import { authKey, readPersistedState, removeSupportRecord } from '../sessionPersistence';

export const staffAuthKey = 'velmo-staff-auth-v2';
export const staffLastIdKey = 'velmo-staff-last-id';
export const saveFailedMessage = 'Не удалось сохранить вход. Разрешите хранение данных сайта и повторите.';

/** A staff session of the back office. */
export interface StaffRecord {
  id: string;
  identifier: string;
  token: string;
  refreshToken: string | null;
  role: 'superadmin' | 'support';
  /** Milliseconds since the epoch. */
  expiresAt: number;
}

export interface StaffState {
  sessions: StaffRecord[];
  activeId: string | null;
}

const defaultStaffLifetimeSeconds = 28_800;

export function readStaffState(): StaffState {
  const stored = localStore.readJson(staffAuthKey) as Partial<StaffState> | undefined;
  if (!stored || !Array.isArray(stored.sessions)) return { sessions: [], activeId: null };
  const sessions = stored.sessions.filter(
    (r): r is StaffRecord => typeof r === 'object' && r !== null && typeof r.id === 'string',
  );
  return { sessions, activeId: typeof stored.activeId === 'string' ? stored.activeId : null };
}

/** The record with the same id is dropped and the new one goes to the end, active. */
function placeLast<R extends { id: string }>(list: R[], record: R): R[] {
  return [...list.filter((r) => r.id !== record.id), record];
}

function saveStaff(result: Record<string, unknown>, typed: string) {
  const role = result.role;
  if (role !== 'superadmin' && role !== 'support') throw new Error('staff role');
  const identifier =
    typeof result.identifier === 'string' && result.identifier !== '' ? result.identifier : typed.trim();
  if (!identifier) throw new Error('staff identifier');
  const state = readStaffState();
  const previous = state.sessions.find((r) => r.identifier === identifier);
  const lifetime =
    typeof result.expires_in === 'number' && Number.isFinite(result.expires_in)
      ? result.expires_in
      : defaultStaffLifetimeSeconds;
  const record: StaffRecord = {
    id: identifier,
    identifier,
    token: String(result.token),
    refreshToken:
      typeof result.refresh_token === 'string' && result.refresh_token !== ''
        ? result.refresh_token
        : (previous?.refreshToken ?? null),
    role,
    expiresAt: Date.now() + lifetime * 1000,
  };
  const next: StaffState = { sessions: placeLast(state.sessions, record), activeId: record.id };
  if (!localStore.set(staffAuthKey, JSON.stringify(next))) throw new Error('storage');
  if (!localStore.set(staffLastIdKey, identifier)) throw new Error('storage');
}

function saveCompany(result: Record<string, unknown>) {
  const record = recordFromSignIn(result);
  const user = result.user as { id?: unknown } | undefined;
  if (!record || !record.refreshToken || user?.id === undefined || user.id === null || user.id === '') {
    throw new Error('incomplete sign-in');
  }
  const state = readPersistedState();
  const next = { sessions: placeLast(state.sessions, record), activeId: record.id };
  if (!localStore.set(authKey, JSON.stringify(next))) throw new Error('storage');
  // A sign-in in this tab ends a support session the tab may have held.
  removeSupportRecord();
}

/**
 * Stores a completed sign-in result; true when it was a staff sign-in. `identifier` is what the person
 * typed (e-mail or login). Throws an Error with `saveFailedMessage` when the result cannot be kept.
 */
export function saveSignIn(result: unknown, identifier: string): boolean {
  try {
    if (typeof result !== 'object' || result === null) throw new Error('no result');
    const fields = result as Record<string, unknown>;
    if (fields.staff === true && typeof fields.token === 'string' && fields.token !== '') {
      saveStaff(fields, identifier);
      return true;
    }
    saveCompany(fields);
    return false;
  } catch {
    throw new Error(saveFailedMessage);
  }
}
