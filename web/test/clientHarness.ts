// Unit-test harness of the client core: the Service API is faked at the network boundary (fetch),
// browser storage is the test browser's own, and every test loads fresh modules, as a page load does.
import { vi } from 'vitest';
import type { SessionRecord } from '../core/auth/sessionTypes';

export interface SentRequest {
  url: string;
  path: string;
  method: string;
  headers: Record<string, string>;
  body: unknown;
}

export type Handler = (request: SentRequest) => Response | Promise<Response>;

export function jsonResponse(status: number, body?: unknown): Response {
  if (status === 204 || body === undefined) return new Response(null, { status });
  return new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
}

/** Replaces fetch; every request is recorded and answered by the handler. */
export function fakeServer(handler: Handler) {
  const requests: SentRequest[] = [];
  const fetchMock = vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = String(input);
    const parsed = new URL(url, 'http://page.test');
    const body = typeof init.body === 'string' ? (JSON.parse(init.body) as unknown) : init.body;
    const request: SentRequest = {
      url,
      path: parsed.pathname.replace(/^\/api\/v1/, '') + parsed.search,
      method: init.method ?? 'GET',
      headers: { ...(init.headers as Record<string, string>) },
      body,
    };
    requests.push(request);
    if (init.signal?.aborted) throw new DOMException('The operation was aborted.', 'AbortError');
    return handler(request);
  });
  vi.stubGlobal('fetch', fetchMock);
  return { requests, fetchMock, to: (path: string) => requests.filter((r) => r.path === path) };
}

/** A token shaped like the Service API's: header, base64url JSON claims, signature. */
export function fakeJwt(claims: Record<string, unknown>): string {
  const part = (value: unknown) =>
    btoa(JSON.stringify(value)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  return `${part({ alg: 'HS256' })}.${part(claims)}.c2ln`;
}

export function account(userId: string, company: string | null, tokens = 'a', name = `User ${userId}`) {
  return {
    id: `${userId}:${company ?? ''}`,
    accessToken: `access-${tokens}`,
    refreshToken: `refresh-${tokens}`,
    user: { id: userId, name, availableRoles: ['dispatcher'] },
    company,
    scope: 'company',
  } satisfies SessionRecord;
}

export function signInResult(
  userId: string,
  company: string | null,
  tokens: string,
  name = `User ${userId}`,
) {
  return {
    access_token: `access-${tokens}`,
    refresh_token: `refresh-${tokens}`,
    user: { id: userId, name },
    company,
    scope: 'company',
  };
}

export function storeAccounts(sessions: SessionRecord[], activeId: string | null = sessions[0]?.id ?? null) {
  localStorage.setItem('velmo-auth-v2', JSON.stringify({ sessions, activeId }));
}

export function storedAccounts(): { sessions: SessionRecord[]; activeId: string | null } | null {
  const text = localStorage.getItem('velmo-auth-v2');
  return text === null ? null : JSON.parse(text);
}

/** Loads the client core anew from the current browser storage, with page loads recorded. */
export async function loadClient() {
  vi.resetModules();
  const navigation = await import('../core/auth/pageNavigation');
  const loads = vi.spyOn(navigation.pageNavigation, 'load').mockImplementation(() => {});
  const closes = vi.spyOn(navigation.pageNavigation, 'closeWindow').mockImplementation(() => {});
  const [session, request, files, fileUrl, hooks, handoff, errors] = await Promise.all([
    import('../core/auth/sessionStore'),
    import('../core/api/apiRequest'),
    import('../core/api/fileTransfer'),
    import('../core/api/fileUrl'),
    import('../core/auth/signOutHooks'),
    import('../core/auth/supportHandoff'),
    import('../core/api/errors'),
  ]);
  return {
    sessionStore: session.sessionStore,
    accountCacheName: session.accountCacheName,
    apiRequest: request.apiRequest,
    api: request.api,
    downloadFile: files.downloadFile,
    fetchImageUrl: files.fetchImageUrl,
    fileUrl: fileUrl.fileUrl,
    registerSignOutHook: hooks.registerSignOutHook,
    takeSupportHandoff: handoff.takeSupportHandoff,
    openSupportHandoff: handoff.openSupportHandoff,
    NetError: errors.NetError,
    ApiError: errors.ApiError,
    loads,
    closes,
  };
}

export function resetBrowser() {
  localStorage.clear();
  sessionStorage.clear();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  vi.useRealTimers();
}
