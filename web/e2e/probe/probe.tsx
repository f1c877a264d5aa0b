// A test-only page built from the client's real modules (never part of the export): browser tests
// drive the session store, the API client and the live channel through it against a running local
// Service API.
import { createRoot } from 'react-dom/client';
import { api } from '../../core/api/apiRequest';
import { sessionStore } from '../../core/auth/sessionStore';
import { useSession } from '../../core/auth/useSession';
import { liveChannel } from '../../core/live/liveChannel';
import { watchPresence } from '../../core/live/presence';
import type { LiveFrame, UpdatesBatch } from '../../core/live/liveTypes';
import { updatesSync } from '../../core/live/updatesSync';
import { useStore } from '../../core/store/useStore';

/** What the live channel and the update stream delivered to this page, in order. */
export interface LiveRecord {
  frames: LiveFrame[];
  /** The stream numbers of every update handed to the listeners, in the order they came. */
  updatePts: number[];
  resets: number;
  wakes: number;
}

export interface Probe {
  api: typeof api;
  sessionStore: typeof sessionStore;
  liveChannel: typeof liveChannel;
  updatesSync: typeof updatesSync;
  watchPresence: typeof watchPresence;
  live: LiveRecord;
  startLive(): void;
}

declare global {
  interface Window {
    velmoProbe: Probe;
  }
}

const live: LiveRecord = { frames: [], updatePts: [], resets: 0, wakes: 0 };

window.velmoProbe = {
  api,
  sessionStore,
  liveChannel,
  updatesSync,
  watchPresence,
  live,
  startLive() {
    liveChannel.on((frame) => live.frames.push(frame));
    liveChannel.onWake(() => live.wakes++);
    updatesSync.onUpdates((batch: UpdatesBatch) => live.updatePts.push(...batch.updates.map((u) => u.pts)));
    updatesSync.onReset(() => live.resets++);
    updatesSync.start();
  },
};

function SignedInAs() {
  const name = useSession((s) => s.user?.name ?? null);
  const accounts = useSession((s) => s.accounts.length);
  return <p data-testid="signed-in-as">{name === null ? 'Нет входа' : `${name} (аккаунтов: ${accounts})`}</p>;
}

function LiveState() {
  const connected = useStore(liveChannel.state, (s) => s.connected);
  const transport = useStore(liveChannel.state, (s) => s.transport);
  return <p data-testid="live-state">{connected ? `connected ${transport}` : 'disconnected'}</p>;
}

createRoot(document.getElementById('root')!).render(
  <>
    <SignedInAs />
    <LiveState />
  </>,
);
