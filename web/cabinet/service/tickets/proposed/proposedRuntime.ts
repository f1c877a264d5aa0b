// The page's one proposed queue, wired to the ticket store's session and change events and the live channel.
import { liveChannel } from '../../../../core/live/liveChannel';
import { ticketsApi } from '../ticketsApi';
import { ticketStore } from '../ticketsRuntime';
import { createProposedQueue } from './proposedQueue';

const visible = () => typeof document === 'undefined' || document.visibilityState !== 'hidden';

export const proposedQueue = createProposedQueue({
  load: () => ticketsApi.proposed(),
  onSessionChanged: (listener) => ticketStore.onSessionChanged(() => listener()),
  // The store's live listeners fire on every change of tickets; starting the store wires them.
  onTicketsChanged: (listener) => {
    ticketStore.start();
    return ticketStore.onTicketsChanged(listener);
  },
  onConnection: (listener) => liveChannel.onConnection(listener),
  onWake: (listener) => liveChannel.onWake(listener),
  isVisible: visible,
  onVisible(listener) {
    const handler = () => {
      if (visible()) listener();
    };
    document.addEventListener('visibilitychange', handler);
    return () => document.removeEventListener('visibilitychange', handler);
  },
});
