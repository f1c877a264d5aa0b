import { useStore } from '../store/useStore';
import { liveChannel, type LiveChannel } from './liveChannel';
import type { ConnectionState } from './liveTypes';

const selectConnected = (s: ConnectionState) => s.connected;

/** Whether the live channel is connected, for views that show it; re-renders only when it changes. */
export function useLiveConnected(channel: LiveChannel = liveChannel): boolean {
  return useStore(channel.state, selectConnected);
}
