import { liveChannel, type LiveChannel } from './liveChannel';
import { frameFields } from './liveTypes';

/**
 * Calls `handler` on every "resource_changed" event of one resource ("capabilities", "tickets",
 * "stories"); starts the channel if nothing has yet. Returns the removal function.
 */
export function onResourceChanged(
  resource: string,
  handler: () => void,
  channel: LiveChannel = liveChannel,
): () => void {
  const off = channel.on((frame) => {
    if (frame.event === 'resource_changed' && frameFields(frame).resource === resource) handler();
  });
  channel.start();
  return off;
}
