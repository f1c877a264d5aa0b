import type { Difference, LiveFrame, PollAnswer, UpdatesStateAnswer } from '../../live/liveTypes';
import { api, apiRequest } from '../apiRequest';

export interface PollQuery {
  /** The stream's current number; left out when there is none. */
  pts: number | null;
  /** Seconds the Service API may hold the request. */
  timeout: number;
  /** The tab's long-polling client. */
  session: string;
}

/** Live updates over HTTP and the messenger's sequence-numbered update stream. */
export const updatesApi = {
  poll: (query: PollQuery, signal?: AbortSignal) =>
    api.get<PollAnswer | undefined>('/updates/poll', { ...query }, signal),
  /** A frame sent by a long-polling client; the answer's `events` are delivered locally. */
  sendEvent: (session: string, frame: LiveFrame) =>
    apiRequest<{ events?: LiveFrame[] } | undefined>('/updates/events', {
      method: 'POST',
      query: { session },
      body: frame,
    }),
  state: () => api.get<UpdatesStateAnswer>('/updates/state'),
  difference: (pts: number, ptsTotalLimit: number, limit?: number) =>
    api.get<Difference>('/updates/difference', { pts, pts_total_limit: ptsTotalLimit, limit }),
  channelDifference: (chatId: string, pts: number, limit: number) =>
    api.get<Difference>('/updates/channel_difference', { chat_id: chatId, pts, limit }),
};

export type UpdatesApi = typeof updatesApi;
