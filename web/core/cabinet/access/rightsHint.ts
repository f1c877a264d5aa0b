// The last known rights of each account of this browser, so the sidebar can show the right sections
// before the rights have loaded.
import { localStore } from '../../auth/browserStorage';

export const rightsHintKey = 'velmo.caps.hint.v1';
/** Accounts whose hints stay; the least recently loaded go first. */
export const rightsHintLimit = 8;

type HintMap = Record<string, string[]>;

function readAll(): HintMap {
  const stored = localStore.readJson(rightsHintKey);
  if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return {};
  const out: HintMap = {};
  for (const [key, value] of Object.entries(stored as Record<string, unknown>)) {
    if (Array.isArray(value)) out[key] = value.filter((v): v is string => typeof v === 'string');
  }
  return out;
}

/** The rights last loaded for an account, or null when none are known. */
export function readRightsHint(accountKey: string): string[] | null {
  return readAll()[accountKey] ?? null;
}

/** Stores an account's rights as its most recent entry and drops the oldest beyond the limit. */
export function writeRightsHint(accountKey: string, perms: readonly string[]): void {
  const all = readAll();
  delete all[accountKey];
  all[accountKey] = [...perms];
  const keys = Object.keys(all);
  for (const key of keys.slice(0, Math.max(0, keys.length - rightsHintLimit))) delete all[key];
  localStore.set(rightsHintKey, JSON.stringify(all));
}

/** Forgets the hints of accounts that were signed out. */
export function removeRightsHints(accountKeys: readonly string[]): void {
  const all = readAll();
  let changed = false;
  for (const key of accountKeys) {
    if (key in all) {
      delete all[key];
      changed = true;
    }
  }
  if (changed) localStore.set(rightsHintKey, JSON.stringify(all));
}
