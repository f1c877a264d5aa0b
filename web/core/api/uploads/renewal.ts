import { sessionStore } from '../../auth/sessionStore';
import { renewAfter401, sessionExpiredMessage } from '../apiRequest';
import { ApiError } from '../errors';

/**
 * After a 401 on an upload call: returns when the call may be repeated with the renewed token
 * (the tab's one shared renewal); otherwise signs out, as every other call does, and throws.
 */
export async function renewOrSignOut(
  sentToken: string | null,
  message = sessionExpiredMessage,
): Promise<void> {
  if (await renewAfter401(sentToken)) return;
  void sessionStore.logout();
  throw new ApiError(401, message);
}
