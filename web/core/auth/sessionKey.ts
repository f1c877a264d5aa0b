import type { SessionRecord, SessionUser } from './sessionTypes';

/** Names an account in every cache, outbox and channel: user id + ":" + company id. */
export function sessionKey(userId: unknown, companyId: unknown): string {
  const user = userId === undefined || userId === null || userId === '' ? 'unknown' : String(userId);
  const company = companyId === undefined || companyId === null ? '' : String(companyId);
  return `${user}:${company}`;
}

/** The company of a sign-in: its id, whether the answer gives the id or the company record. */
export function companyIdOf(value: unknown): string | null {
  if (typeof value === 'string') return value === '' ? null : value;
  if (typeof value === 'number') return String(value);
  if (typeof value === 'object' && value !== null) {
    const id = (value as { id?: unknown }).id;
    if (typeof id === 'string' && id !== '') return id;
    if (typeof id === 'number') return String(id);
  }
  return null;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/** A stored record built from a sign-in or renewal answer; null when the answer lacks its tokens or user. */
export function recordFromSignIn(result: unknown): SessionRecord | null {
  if (!isObject(result)) return null;
  const { access_token: accessToken, refresh_token: refreshToken, user, scope } = result;
  if (typeof accessToken !== 'string' || accessToken === '' || !isObject(user)) return null;
  const company = companyIdOf(result.company);
  return {
    id: sessionKey((user as SessionUser).id, company),
    accessToken,
    refreshToken: typeof refreshToken === 'string' && refreshToken !== '' ? refreshToken : null,
    user: user as SessionUser,
    company,
    scope: typeof scope === 'string' ? scope : null,
  };
}

/**
 * A record read back from storage, or null when it is not one. A support record is never renewed
 * and always gets its id from its user and company.
 */
export function recordFromStorage(value: unknown, support = false): SessionRecord | null {
  if (!isObject(value) || typeof value.accessToken !== 'string' || value.accessToken === '') return null;
  const user = isObject(value.user) ? (value.user as SessionUser) : {};
  const company = companyIdOf(value.company);
  return {
    id: !support && typeof value.id === 'string' && value.id !== '' ? value.id : sessionKey(user.id, company),
    accessToken: value.accessToken,
    refreshToken: !support && typeof value.refreshToken === 'string' ? value.refreshToken : null,
    user,
    company,
    scope: typeof value.scope === 'string' ? value.scope : null,
  };
}
