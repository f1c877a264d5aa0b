// Who is online: screens ask for the people they show every 30 s and apply "presence_update" events
// in between.
import { usersApi, type PresenceEntry } from '../api/catalog/usersApi';
import { createStore, type ReadableStore } from '../store/createStore';
import { liveChannel, type LiveChannel } from './liveChannel';
import { frameFields, type LiveFrame } from './liveTypes';

export const presenceRefreshMs = 30_000;

const shortMonths = ['янв', 'фев', 'мар', 'апр', 'мая', 'июн', 'июл', 'авг', 'сен', 'окт', 'ноя', 'дек'];

const pad = (n: number) => String(n).padStart(2, '0');
const clock = (d: Date) => `${pad(d.getHours())}:${pad(d.getMinutes())}`;
const dayStart = (d: Date) => new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();

/** The "last seen" text of a person who is not online. */
export function lastSeenText(
  lastSeen: string | number | Date | null | undefined,
  now: Date = new Date(),
): string {
  if (lastSeen === null || lastSeen === undefined || lastSeen === '') return 'не в сети';
  const seen = lastSeen instanceof Date ? lastSeen : new Date(lastSeen);
  if (Number.isNaN(seen.getTime())) return 'не в сети';
  const ago = now.getTime() - seen.getTime();
  if (ago < 60_000) return 'был(а) только что';
  if (ago < 3_600_000) return `был(а) ${Math.floor(ago / 60_000)} мин назад`;
  const today = dayStart(now);
  const day = dayStart(seen);
  if (day === today) return `был(а) в ${clock(seen)}`;
  const yesterday = dayStart(new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1));
  if (day === yesterday) return `был(а) вчера в ${clock(seen)}`;
  return `был(а) ${seen.getDate()} ${shortMonths[seen.getMonth()]}`;
}

export interface PresenceChange {
  userId: string;
  online: boolean;
  lastSeen: string | null;
}

/** The change a "presence_update" frame announces (both spellings of its fields), or null. */
export function presenceChange(frame: LiveFrame): PresenceChange | null {
  if (frame.event !== 'presence_update') return null;
  const f = frameFields(frame);
  const user = f.user_id ?? f.userId;
  if (typeof user !== 'string' && typeof user !== 'number') return null;
  const online = f.online ?? f.is_online;
  const lastSeen = f.last_seen ?? f.lastSeen;
  return {
    userId: String(user),
    online: online === true,
    lastSeen: typeof lastSeen === 'string' || typeof lastSeen === 'number' ? String(lastSeen) : null,
  };
}

export type PresenceMap = Record<string, PresenceEntry>;

export interface PresenceWatchOptions {
  channel?: LiveChannel;
  fetch?: (userIds: readonly string[]) => Promise<PresenceMap | undefined>;
}

/**
 * Follows the presence of the given people while a screen shows them: asks the Service API now and
 * every 30 s, and applies live changes of these people in between. `stop` ends it.
 */
export function watchPresence(userIds: readonly (string | number)[], options: PresenceWatchOptions = {}) {
  const channel = options.channel ?? liveChannel;
  const fetchPresence = options.fetch ?? usersApi.presence;
  const ids = [...new Set(userIds.map(String))];
  const shown = new Set(ids);
  const store = createStore<{ presence: PresenceMap }>({ presence: {} });
  let stopped = false;

  const refresh = async () => {
    if (ids.length === 0) return;
    try {
      const answer = await fetchPresence(ids);
      if (stopped || typeof answer !== 'object' || answer === null) return;
      const presence: PresenceMap = { ...store.getState().presence };
      for (const id of ids) {
        const entry = (answer as PresenceMap)[id];
        if (entry && typeof entry === 'object') {
          presence[id] = { online: entry.online === true, lastSeen: entry.lastSeen ?? null };
        }
      }
      store.setState({ presence });
    } catch {
      // the marks stay as they were; the next refresh tries again
    }
  };

  channel.start();
  const off = channel.on((frame) => {
    const change = presenceChange(frame);
    if (!change || !shown.has(change.userId) || stopped) return;
    const before = store.getState().presence[change.userId];
    store.setState({
      presence: {
        ...store.getState().presence,
        // A went-online event without a time keeps the last known one.
        [change.userId]: { online: change.online, lastSeen: change.lastSeen ?? before?.lastSeen ?? null },
      },
    });
  });
  void refresh();
  const timer = setInterval(() => void refresh(), presenceRefreshMs);

  return {
    store: store as ReadableStore<{ presence: PresenceMap }>,
    stop() {
      stopped = true;
      clearInterval(timer);
      off();
    },
  };
}
