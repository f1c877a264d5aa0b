import { NetError, isAbortError, offlineCode, offlineMessage } from './errors';

/** The browser fetch; a failure without an answer becomes a status-0 `NetError`, aborts pass through. */
export async function apiFetch(url: string, init?: RequestInit): Promise<Response> {
  try {
    return await fetch(url, init);
  } catch (error) {
    if (isAbortError(error)) throw error;
    throw new NetError(0, offlineMessage, offlineCode);
  }
}
