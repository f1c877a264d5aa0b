// The live channel (frames and connection state), the messenger's update stream and presence.
export { liveChannel, createLiveChannel, transportSettingKey, type LiveChannel } from './liveChannel';
export { updatesSync, createUpdatesSync, type UpdatesSync } from './updatesSync';
export { onResourceChanged } from './resourceChanges';
export { useLiveConnected } from './useLiveConnection';
export { lastSeenText, watchPresence, presenceChange, presenceRefreshMs } from './presence';
export { usePresence } from './usePresence';
export type * from './liveTypes';
