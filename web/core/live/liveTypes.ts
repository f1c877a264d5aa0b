// What travels on the live channel: frames from the Service API and the update stream's records.

/** A frame: `event` and, as a rule, `payload`; some events carry their fields at the top level. */
export interface LiveFrame {
  event: string;
  payload?: unknown;
  [field: string]: unknown;
}

export type Transport = 'ws' | 'http';

export interface ConnectionState {
  connected: boolean;
  transport: Transport | null;
}

/** One element of the update stream: it moves the stream number from `pts` − `ptsCount` to `pts`. */
export interface Update {
  pts: number;
  ptsCount: number;
  kind: string;
  chatId?: string | number | null;
  messageId?: string | number | null;
  payload?: Record<string, unknown> | null;
}

export type Keyed = Record<string, unknown>;

/** What the update stream hands its listeners. */
export interface UpdatesBatch {
  updates: Update[];
  messages: Keyed;
  chats: Keyed;
  drafts: Keyed;
}

export interface StreamState {
  pts: number;
  date?: number | string;
}

/** Chat id → box number. */
export type Boxes = Record<string, number>;

/** Answer of the global and per-chat difference calls. */
export interface Difference {
  updates?: Update[];
  messages?: Keyed;
  chats?: Keyed;
  drafts?: Keyed;
  state: StreamState;
  slice?: boolean;
  tooLong?: boolean;
  boxes?: Boxes;
  timeout?: number;
}

export interface UpdatesStateAnswer {
  pts: number;
  boxes?: Boxes;
}

/** Answer of one long poll. */
export interface PollAnswer {
  updates?: Update[];
  messages?: Keyed;
  chats?: Keyed;
  drafts?: Keyed;
  state?: StreamState;
  boxes?: Boxes;
  tooLong?: boolean;
  events?: LiveFrame[];
}

/** The fields of a frame: its payload when it is an object, else the frame's own top-level fields. */
export function frameFields(frame: LiveFrame): Record<string, unknown> {
  const { payload } = frame;
  if (typeof payload === 'object' && payload !== null && !Array.isArray(payload)) {
    return payload as Record<string, unknown>;
  }
  return frame;
}

export function isFrame(value: unknown): value is LiveFrame {
  return (
    typeof value === 'object' &&
    value !== null &&
    !Array.isArray(value) &&
    typeof (value as { event?: unknown }).event === 'string'
  );
}
