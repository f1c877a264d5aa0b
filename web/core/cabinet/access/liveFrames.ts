// A plain connection to the live socket "/ws" that hands its frames to the subscribers of this tab.
// One socket while anyone listens; it follows the tab's account and reconnects after a drop.
import { apiOrigin } from '../../api/apiUrl';
import { sessionKey } from '../../auth/sessionKey';
import { sessionStore } from '../../auth/sessionStore';
import type { LiveFrame, LiveSubscribe } from './capabilitiesStore';

const firstRetryMs = 1000;
const lastRetryMs = 30_000;

export function liveSocketUrl(origin: string = apiOrigin, page: Location = window.location): string {
  const base = origin || page.origin;
  return `${base.replace(/^http/, 'ws')}/ws`;
}

function accountOf(): string | null {
  const snapshot = sessionStore.snapshot();
  if (!snapshot.accessToken) return null;
  return `${snapshot.impersonated ? 'support' : 'own'}|${sessionKey(snapshot.user?.id, snapshot.company)}`;
}

function parseFrame(data: unknown): LiveFrame | null {
  if (typeof data !== 'string') return null;
  try {
    const value = JSON.parse(data) as { event?: unknown; payload?: unknown };
    return typeof value.event === 'string' ? { event: value.event, payload: value.payload } : null;
  } catch {
    return null;
  }
}

const handlers = new Set<(frame: LiveFrame) => void>();
let socket: WebSocket | null = null;
let socketAccount: string | null = null;
let retryTimer: ReturnType<typeof setTimeout> | undefined;
let retryDelay = firstRetryMs;
let stopFollowing: (() => void) | null = null;

function disconnect() {
  clearTimeout(retryTimer);
  retryTimer = undefined;
  if (socket) {
    const closing = socket;
    socket = null;
    closing.onclose = null;
    closing.onmessage = null;
    closing.close();
  }
}

function connect() {
  disconnect();
  const token = sessionStore.snapshot().accessToken;
  socketAccount = accountOf();
  if (!token || handlers.size === 0) return;
  let opened: WebSocket;
  try {
    opened = new WebSocket(liveSocketUrl(), ['bearer', token]);
  } catch {
    scheduleRetry();
    return;
  }
  socket = opened;
  opened.onopen = () => {
    retryDelay = firstRetryMs;
  };
  opened.onmessage = (event) => {
    const frame = parseFrame(event.data);
    if (frame) for (const handler of [...handlers]) handler(frame);
  };
  opened.onclose = () => {
    if (socket === opened) socket = null;
    scheduleRetry();
  };
}

function scheduleRetry() {
  if (handlers.size === 0) return;
  clearTimeout(retryTimer);
  // A renewed access token is picked up by the next attempt.
  retryTimer = setTimeout(connect, retryDelay);
  retryDelay = Math.min(retryDelay * 2, lastRetryMs);
}

/** Delivers every live frame to the handler until the returned function is called. */
export const subscribeLiveFrames: LiveSubscribe = (handler) => {
  handlers.add(handler);
  if (!stopFollowing) {
    stopFollowing = sessionStore.subscribe(() => {
      if (accountOf() !== socketAccount) connect();
    });
  }
  if (!socket && retryTimer === undefined) connect();
  return () => {
    handlers.delete(handler);
    if (handlers.size === 0) {
      stopFollowing?.();
      stopFollowing = null;
      disconnect();
    }
  };
};
