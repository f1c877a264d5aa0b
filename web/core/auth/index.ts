// The signed-in accounts of this browser and the support mode of a tab.
export { sessionStore, accountCacheName, type SessionStore } from './sessionStore';
export { sessionKey } from './sessionKey';
export { registerSignOutHook, type SignOutHook } from './signOutHooks';
export { openSupportHandoff, takeSupportHandoff, type SupportHandoffResult } from './supportHandoff';
export { useSession } from './useSession';
export type * from './sessionTypes';
