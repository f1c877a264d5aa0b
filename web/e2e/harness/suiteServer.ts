import { existsSync } from 'node:fs';
import type { APIRequestContext, APIResponse } from '@playwright/test';
import { signInThroughApi } from './cabinetSession';
import { expect, test } from './fixtures';
import { serverBinary, startLocalServer, webExport, type RunningServer } from './localServer';

export interface SuiteServerHandle {
  /** The running server; read it inside tests and hooks, once the block's first hook has run. */
  readonly server: RunningServer;
  readonly base: string;
  /** A GET as `login`, signed in afresh; the test fails unless it answers with success. */
  get<T>(request: APIRequestContext, login: string, path: string): Promise<T>;
  /** `login`'s token and user id; each person signs in once per suite. */
  person(request: APIRequestContext, login: string): Promise<SuitePerson>;
  /** A call as `login` (signed in once per suite), each with a fresh Idempotency-Key. */
  call(
    request: APIRequestContext,
    login: string,
    method: string,
    path: string,
    data?: unknown,
  ): Promise<APIResponse>;
}

export interface SuitePerson {
  token: string;
  id: string;
}

/**
 * A local Service API of the describe block's own, for suites whose writes must not reach the shared
 * server: skips the block where the server is not built, starts it before the block's tests and
 * stops it after them. Call it first in the block, so its start runs before the block's other hooks.
 */
export function useSuiteServer(args: string[] = [], webDir: string = webExport): SuiteServerHandle {
  test.skip(!existsSync(serverBinary), 'needs the local Service API (build/bin/velmo-server)');

  let running: RunningServer | undefined;
  // Tokens of this suite's server only: a new server knows none of them.
  const people = new Map<string, SuitePerson>();

  test.beforeAll(async () => {
    running = await startLocalServer(args, webDir);
  });

  test.afterAll(async () => {
    await running?.stop();
    people.clear();
  });

  const handle: SuiteServerHandle = {
    get server() {
      if (!running) throw new Error('the suite server is read before it started');
      return running;
    },
    get base() {
      return handle.server.baseUrl;
    },
    async get<T>(request: APIRequestContext, login: string, path: string): Promise<T> {
      const { access_token } = await signInThroughApi(request, handle.base, login);
      const response = await request.get(`${handle.base}/api/v1${path}`, {
        headers: { Authorization: `Bearer ${access_token}` },
      });
      expect(response.ok(), await response.text()).toBe(true);
      return (await response.json()) as T;
    },
    async person(request: APIRequestContext, login: string): Promise<SuitePerson> {
      let known = people.get(login);
      if (!known) {
        const result = await signInThroughApi(request, handle.base, login);
        known = { token: result.access_token, id: String(result.user.id) };
        people.set(login, known);
      }
      return known;
    },
    async call(request, login, method, path, data) {
      const { token } = await handle.person(request, login);
      return request.fetch(`${handle.base}/api/v1${path}`, {
        method,
        headers: { Authorization: `Bearer ${token}`, 'Idempotency-Key': crypto.randomUUID() },
        data,
      });
    },
  };
  return handle;
}
