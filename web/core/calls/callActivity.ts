// Whether the cabinet's call features hold the user right now. The calls module sets it; the update
// dialog reads it, so an install or a relaunch never cuts a conversation short.
import { createStore } from '../store/createStore';
import { useStore } from '../store/useStore';

export interface CallActivity {
  /** A one-to-one call is ringing or running. */
  personalCall: boolean;
  /** The user is in a group video chat. */
  groupVideoChat: boolean;
}

export const callActivityStore = createStore<CallActivity>({ personalCall: false, groupVideoChat: false });

/** True while any call of the cabinet is in progress. */
export function anyCallInProgress(activity: CallActivity = callActivityStore.getState()): boolean {
  return activity.personalCall || activity.groupVideoChat;
}

export function useCallActivity<T>(selector: (activity: CallActivity) => T): T {
  return useStore(callActivityStore, selector);
}
