// One live connection per browser and account: the leader tab holds it (WebSocket, or long polling
// where a socket cannot be opened) and relays everything to the other tabs of the account.
import { updatesApi } from '../api/catalog/updatesApi';
import { localStore } from '../auth/browserStorage';
import { sessionKey } from '../auth/sessionKey';
import { sessionStore } from '../auth/sessionStore';
import type { SessionSnapshot } from '../auth/sessionTypes';
import { createStore, type ReadableStore } from '../store/createStore';
import { openBroadcast, post, randomId, type BroadcastChannelLike } from './browserFacilities';
import { LiveSocket, liveSocketUrl } from './liveSocket';
import { isFrame, type ConnectionState, type LiveFrame, type Transport } from './liveTypes';
import { LongPollTransport, type PollApi } from './longPollTransport';
import { openTimeout, reconnectDelay, upgradeProbeDelay } from './schedules';
import { SleepWatch } from './sleepWatch';
import { TabLeader } from './tabLeader';

/** "http" in local storage forces long polling: no WebSocket, no upgrade attempts. */
export const transportSettingKey = 'velmo-transport';
export const relayName = (key: string) => `velmo-ws:${key}`;

/** What the channel reads of the session store. */
export interface SessionSource {
  snapshot(): Pick<SessionSnapshot, 'user' | 'company' | 'accessToken'>;
  subscribe(listener: () => void): () => void;
}

export interface LiveChannelOptions {
  session?: SessionSource;
  api?: PollApi;
}

/** Messages between the tabs of one account. */
type RelayMessage =
  | { t: 'hello' }
  | { t: 'conn'; connected: boolean; transport: Transport | null }
  | { t: 'frame'; msg: LiveFrame }
  | { t: 'send'; msg: LiveFrame }
  | { t: 'wake' };

export type FrameListener = (frame: LiveFrame) => void;

/** The account the channel serves: user id and company; empty without a user. */
export function channelKey(snapshot: Pick<SessionSnapshot, 'user' | 'company'>): string {
  return snapshot.user ? sessionKey(snapshot.user.id, snapshot.company) : '';
}

const forcedHttp = () => localStore.get(transportSettingKey) === 'http';

function callEach<A extends unknown[]>(listeners: Iterable<(...args: A) => void>, args: A, label: string) {
  for (const listener of [...listeners]) {
    try {
      listener(...args);
    } catch (error) {
      console.error(label, error);
    }
  }
}

export function createLiveChannel(options: LiveChannelOptions = {}) {
  const session = options.session ?? sessionStore;
  const state = createStore<ConnectionState>({ connected: false, transport: null });
  const frameListeners = new Set<FrameListener>();
  const connectionListeners = new Set<(connected: boolean) => void>();
  const wakeListeners = new Set<() => void>();
  /** The long-polling client of this page. */
  const pollSession = randomId();
  let pollCursor: () => number | null = () => null;

  let started = false;
  let unsubscribeSession: (() => void) | null = null;
  let key = '';
  let election: TabLeader | null = null;
  let relay: BroadcastChannelLike | null = null;
  let leading = false;
  const followerSleepWatch = new SleepWatch(() => {
    if (state.getState().connected) runWake();
  });

  // The leader's transport.
  let socket: LiveSocket | null = null;
  let probeSocket: LiveSocket | null = null;
  let reconnects = 0;
  let reconnectTimer: ReturnType<typeof setTimeout> | null = null;
  let probeTimer: ReturnType<typeof setTimeout> | null = null;
  let probeStep = 0;
  /** False once the Service API answered a poll with 404: it has no long polling. */
  let pollSupported = true;

  const poll = new LongPollTransport(options.api ?? updatesApi, pollSession, {
    cursor: () => pollCursor(),
    deliver: (frame) => deliver(frame),
    up: () => setConnection(true, 'http'),
    down: () => setConnection(false, null),
    wake: () => announceWake(),
    unsupported: () => {
      pollSupported = false;
      clearProbe();
      setConnection(false, null);
      scheduleReconnect();
    },
  });

  function relayPost(message: RelayMessage) {
    post(relay, message);
  }

  function setConnection(connected: boolean, transport: Transport | null) {
    const before = state.getState();
    if (before.connected === connected && before.transport === transport) return;
    state.setState({ connected, transport });
    if (leading) relayPost({ t: 'conn', connected, transport });
    if (before.connected !== connected) callEach(connectionListeners, [connected], 'ws listener error');
  }

  function emit(frame: LiveFrame) {
    callEach(frameListeners, [frame], 'ws listener error');
  }

  /** A frame from the Service API: to this tab's listeners and to the other tabs. */
  function deliver(frame: LiveFrame) {
    emit(frame);
    relayPost({ t: 'frame', msg: frame });
  }

  function runWake() {
    callEach(wakeListeners, [], 'ws listener error');
  }

  function announceWake() {
    runWake();
    relayPost({ t: 'wake' });
  }

  // ---- the leader's WebSocket

  function openSocket(purpose: 'main' | 'probe'): LiveSocket | null {
    const token = session.snapshot().accessToken;
    if (!token) return null;
    return new LiveSocket(liveSocketUrl(), token, openTimeout(reconnects), {
      onOpen: (s) => (purpose === 'probe' ? probeOpened(s) : socketOpened(s)),
      onFrame: (s, frame) => {
        if (s === socket) deliver(frame);
      },
      onClose: (s, opened) => socketClosed(s, opened),
      onWake: (s) => {
        if (s === socket) announceWake();
      },
    });
  }

  function connect() {
    if (!leading || socket || poll.running) return;
    clearReconnect();
    if (forcedHttp()) {
      startPolling();
      return;
    }
    socket = openSocket('main');
    // Without a token there is nothing to open yet; a sign-in or renewal will bring one.
    if (!socket) scheduleReconnect();
  }

  function socketOpened(s: LiveSocket) {
    if (s !== socket) return;
    reconnects = 0;
    setConnection(true, 'ws');
  }

  function socketClosed(s: LiveSocket, opened: boolean) {
    if (s === probeSocket) {
      probeSocket = null;
      scheduleProbe();
      return;
    }
    if (s !== socket) return;
    socket = null;
    if (!leading) return;
    if (!opened && pollSupported) {
      // The socket could not be opened at all (a proxy, a firewall, a server without it): long-poll.
      startPolling();
      return;
    }
    if (opened) setConnection(false, null);
    scheduleReconnect();
  }

  function scheduleReconnect() {
    if (!leading || poll.running || reconnectTimer !== null) return;
    const delay = reconnectDelay(reconnects);
    reconnects++;
    reconnectTimer = setTimeout(() => {
      reconnectTimer = null;
      connect();
    }, delay);
  }

  function clearReconnect() {
    if (reconnectTimer !== null) clearTimeout(reconnectTimer);
    reconnectTimer = null;
  }

  // ---- long polling and the way back to a WebSocket

  function startPolling() {
    clearReconnect();
    probeStep = 0;
    poll.start();
    scheduleProbe();
  }

  function scheduleProbe() {
    if (!leading || !poll.running || forcedHttp() || probeTimer !== null) return;
    const delay = upgradeProbeDelay(probeStep);
    probeStep++;
    probeTimer = setTimeout(() => {
      probeTimer = null;
      probe();
    }, delay);
  }

  function probe() {
    if (!leading || !poll.running || socket || probeSocket || forcedHttp()) return;
    probeSocket = openSocket('probe');
    if (!probeSocket) scheduleProbe();
  }

  function probeOpened(s: LiveSocket) {
    if (s !== probeSocket) return;
    probeSocket = null;
    socket = s;
    poll.stop();
    clearProbe();
    reconnects = 0;
    setConnection(true, 'ws');
    // Frames sent while the transports changed may be lost: consumers fetch what they missed.
    announceWake();
  }

  function clearProbe() {
    if (probeTimer !== null) clearTimeout(probeTimer);
    probeTimer = null;
    probeSocket?.discard();
    probeSocket = null;
  }

  /** Drops every transport of the leader without reconnecting. */
  function dropTransport() {
    clearReconnect();
    clearProbe();
    socket?.discard();
    socket = null;
    poll.stop();
  }

  function sendOnTransport(frame: LiveFrame): boolean {
    if (socket?.isOpen) return socket.send(frame);
    if (poll.running) return poll.send(frame);
    return false;
  }

  // ---- leadership

  function onLead() {
    followerSleepWatch.stop();
    reconnects = 0;
    // What the tab knew came from the old leader; from now on it reports its own connection.
    setConnection(false, null);
    leading = true;
    relayPost({ t: 'conn', connected: false, transport: null });
    connect();
  }

  function onLose() {
    dropTransport();
    setConnection(false, null);
    leading = false;
    followerSleepWatch.start();
    relayPost({ t: 'hello' });
  }

  function onRelay(message: unknown) {
    if (typeof message !== 'object' || message === null) return;
    const m = message as Partial<RelayMessage> & { t?: unknown };
    switch (m.t) {
      case 'hello':
        if (leading) relayPost({ t: 'conn', ...state.getState() });
        break;
      case 'conn':
        if (!leading) {
          const { connected, transport } = m as { connected?: unknown; transport?: unknown };
          setConnection(connected === true, transport === 'ws' || transport === 'http' ? transport : null);
        }
        break;
      case 'frame':
        if (!leading && isFrame((m as { msg?: unknown }).msg)) emit((m as { msg: LiveFrame }).msg);
        break;
      case 'send':
        if (leading && isFrame((m as { msg?: unknown }).msg)) sendOnTransport((m as { msg: LiveFrame }).msg);
        break;
      case 'wake':
        if (!leading) runWake();
        break;
    }
  }

  // ---- account binding

  function unbind() {
    election?.stop();
    election = null;
    if (leading) {
      leading = false;
      dropTransport();
    }
    followerSleepWatch.stop();
    if (relay) {
      relay.onmessage = null;
      relay.close();
    }
    relay = null;
    setConnection(false, null);
  }

  function bind() {
    const next = channelKey(session.snapshot());
    if (next === key) return;
    unbind();
    key = next;
    if (!key) return;
    relay = openBroadcast(relayName(key));
    if (relay) relay.onmessage = (event: MessageEvent) => onRelay(event.data);
    election = new TabLeader(key, { onLead, onLose });
    election.start();
    if (!leading) {
      followerSleepWatch.start();
      relayPost({ t: 'hello' });
    }
  }

  // ---- the browser's network state

  function onOffline() {
    if (!leading) return;
    socket?.discard();
    socket = null;
    clearProbe();
    poll.stop();
    setConnection(false, null);
    scheduleReconnect();
  }

  function onOnline() {
    if (!leading || socket?.isOpen) return;
    if (poll.running) {
      poll.wakeCheck();
      if (!forcedHttp()) {
        clearProbe();
        probe();
      }
      return;
    }
    socket?.discard();
    socket = null;
    clearReconnect();
    reconnects = 0;
    connect();
  }

  return {
    /** Idempotent: the first consumer starts the channel. */
    start() {
      if (started) return;
      started = true;
      unsubscribeSession = session.subscribe(bind);
      if (typeof window !== 'undefined') {
        window.addEventListener('offline', onOffline);
        window.addEventListener('online', onOnline);
      }
      bind();
    },
    stop() {
      if (!started) return;
      started = false;
      unsubscribeSession?.();
      unsubscribeSession = null;
      if (typeof window !== 'undefined') {
        window.removeEventListener('offline', onOffline);
        window.removeEventListener('online', onOnline);
      }
      unbind();
      key = '';
    },
    /** Listens to every frame; returns the removal function. */
    on(listener: FrameListener): () => void {
      frameListeners.add(listener);
      return () => {
        frameListeners.delete(listener);
      };
    },
    onConnection(listener: (connected: boolean) => void): () => void {
      connectionListeners.add(listener);
      return () => {
        connectionListeners.delete(listener);
      };
    },
    /** Called when the connection is known to have survived a pause (a sleep, a change of transport). */
    onWake(listener: () => void): () => void {
      wakeListeners.add(listener);
      return () => {
        wakeListeners.delete(listener);
      };
    },
    /** The leader sends on its transport; another tab hands the frame to the leader. */
    send(frame: LiveFrame): boolean {
      if (leading) return sendOnTransport(frame);
      if (key && relay) {
        relayPost({ t: 'send', msg: frame });
        return state.getState().connected;
      }
      return false;
    },
    /** Makes this tab the leader (a call is starting or being accepted here). */
    claimLeadership() {
      election?.claim();
    },
    /** The stream's current number, which long polling sends as `pts`. */
    setPollCursor(cursor: () => number | null) {
      pollCursor = cursor;
    },
    get connected() {
      return state.getState().connected;
    },
    get transport() {
      return state.getState().transport;
    },
    get isLeader() {
      return leading;
    },
    /** The observable connection state, for view bindings. */
    state: state as ReadableStore<ConnectionState>,
  };
}

export type LiveChannel = ReturnType<typeof createLiveChannel>;

export const liveChannel: LiveChannel = createLiveChannel();
