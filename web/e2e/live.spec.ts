import type { APIRequestContext, Page, WebSocket } from '@playwright/test';
import { buildProbe } from './harness/probeBuild';
import { expect, test } from './harness/fixtures';
import { startLocalServer, type RunningServer } from './harness/localServer';

// The live channel against the local Service API: each group starts its own server with the test
// switches (--test-control appends updates; --refuse-websocket makes clients long-poll).
const login = 'admin@demo.velmo.test';
const password = 'velmo-demo';

let probe: Awaited<ReturnType<typeof buildProbe>>;

test.beforeAll(async () => {
  test.setTimeout(120_000);
  probe = await buildProbe();
});

test.afterAll(() => probe?.remove());

async function openSignedIn(page: Page, server: RunningServer, signIn = true, as = login) {
  await page.goto(`${server.baseUrl}/`);
  if (signIn) {
    const status = await page.evaluate(
      ([l, p]) => window.velmoProbe.sessionStore.login(l, p),
      [as, password],
    );
    expect(status).toBe('ok');
  }
}

const startLive = (page: Page) => page.evaluate(() => window.velmoProbe.startLive());
const liveState = (page: Page) => page.getByTestId('live-state');
const updatePts = (page: Page) => page.evaluate(() => window.velmoProbe.live.updatePts);
const streamNumber = (page: Page) => page.evaluate(() => window.velmoProbe.updatesSync.pts);
const frameEvents = (page: Page) => page.evaluate(() => window.velmoProbe.live.frames.map((f) => f.event));

/** Appends to the signed-in person's update stream on the server; returns the new number. */
async function appendUpdates(
  request: APIRequestContext,
  server: RunningServer,
  page: Page,
  body: { count?: number; announce?: boolean } = {},
): Promise<number> {
  const company = await page.evaluate(() => window.velmoProbe.sessionStore.snapshot().company);
  const res = await request.post(`${server.baseUrl}/api/v1/_test/updates`, {
    data: { login, company, kind: 'test', ...body },
  });
  expect(res.status()).toBe(200);
  return ((await res.json()) as { pts: number }).pts;
}

function recordSockets(page: Page): WebSocket[] {
  const sockets: WebSocket[] = [];
  page.on('websocket', (ws) => {
    if (new URL(ws.url()).pathname === '/ws') sockets.push(ws);
  });
  return sockets;
}

/** The numbers from..to, for comparing with what the page received. */
const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => from + i);

test.describe('tabs of one account', () => {
  let server: RunningServer;
  test.beforeAll(async () => {
    server = await startLocalServer(['--test-control'], probe.dir);
  });
  test.afterAll(async () => server?.stop());

  test('hold one socket between them and both receive its events; closing the leader hands over', async ({
    context,
    request,
  }) => {
    const first = await context.newPage();
    const second = await context.newPage();
    const firstSockets = recordSockets(first);
    const secondSockets = recordSockets(second);
    await openSignedIn(first, server);
    await openSignedIn(second, server, false);
    await startLive(first);
    await expect(liveState(first)).toHaveText('connected ws');
    await startLive(second);
    await expect(liveState(second)).toHaveText('connected ws');
    await expect.poll(() => streamNumber(first)).not.toBeNull();
    await expect.poll(() => streamNumber(second)).not.toBeNull();

    const pts = await appendUpdates(request, server, first, { count: 2 });
    for (const page of [first, second]) {
      await expect.poll(() => updatePts(page)).toEqual([pts - 1, pts]);
      expect(await frameEvents(page)).toContain('updates');
    }
    expect(firstSockets.length + secondSockets.length).toBe(1);
    const leader = firstSockets.length === 1 ? first : second;
    const follower = leader === first ? second : first;
    const followerSockets = leader === first ? secondSockets : firstSockets;
    expect(await follower.evaluate(() => window.velmoProbe.liveChannel.isLeader)).toBe(false);

    await leader.close();
    await expect.poll(() => follower.evaluate(() => window.velmoProbe.liveChannel.isLeader)).toBe(true);
    await expect(liveState(follower)).toHaveText('connected ws');
    expect(followerSockets).toHaveLength(1);
    const next = await appendUpdates(request, server, follower);
    await expect.poll(() => updatePts(follower)).toEqual([pts - 1, pts, next]);
  });
});

test.describe('an outage of the Service API', () => {
  let server: RunningServer;
  test.beforeAll(async () => {
    server = await startLocalServer(['--test-control'], probe.dir);
  });
  test.afterAll(async () => server?.stop());

  test('reconnects by itself and receives what was written meanwhile, in order and without gaps', async ({
    page,
    request,
  }) => {
    test.setTimeout(90_000);
    await openSignedIn(page, server);
    await startLive(page);
    await expect(liveState(page)).toHaveText('connected ws');
    await expect.poll(() => streamNumber(page)).not.toBeNull();
    const start = (await streamNumber(page))!;
    await appendUpdates(request, server, page, { count: 2 });
    await expect.poll(() => updatePts(page)).toEqual(range(start + 1, start + 2));

    await server.restart(async () => {
      await expect(liveState(page)).toHaveText('disconnected');
      // Long enough for reconnects to fail and the client to fall back to polling a dead server.
      await page.waitForTimeout(4_000);
      await expect(liveState(page)).toHaveText('disconnected');
    });
    // Written while the page was away: some it never hears of, one it hears of live.
    await appendUpdates(request, server, page, { count: 3, announce: false });
    const last = await appendUpdates(request, server, page, { count: 1 });

    await expect(liveState(page)).toHaveText(/^connected /, { timeout: 30_000 });
    await expect.poll(() => updatePts(page), { timeout: 30_000 }).toEqual(range(start + 1, last));
    await expect(liveState(page)).toHaveText('connected ws', { timeout: 45_000 });
    expect(await page.evaluate(() => window.velmoProbe.live.resets)).toBe(0);
  });
});

test.describe('a server that refuses the WebSocket', () => {
  let server: RunningServer;
  test.beforeAll(async () => {
    server = await startLocalServer(['--test-control', '--refuse-websocket'], probe.dir);
  });
  test.afterAll(async () => server?.stop());

  test('is long-polled, still delivers events, and the client returns to the WebSocket once allowed', async ({
    page,
    request,
  }) => {
    test.setTimeout(90_000);
    const polls: string[] = [];
    page.on('request', (r) => {
      if (new URL(r.url()).pathname === '/api/v1/updates/poll') polls.push(r.url());
    });
    await openSignedIn(page, server);
    await startLive(page);
    await expect(liveState(page)).toHaveText('connected http');
    await expect.poll(() => streamNumber(page)).not.toBeNull();
    const start = (await streamNumber(page))!;

    // An update of the stream and a plain event of the company both come through the held poll.
    const pts = await appendUpdates(request, server, page, { count: 2 });
    await expect.poll(() => updatePts(page)).toEqual(range(start + 1, pts));
    const token = await page.evaluate(() => window.velmoProbe.sessionStore.snapshot().accessToken);
    const me = await request.get(`${server.baseUrl}/api/v1/users/me`, {
      headers: { Authorization: `Bearer ${token}` },
    });
    const patched = await request.patch(`${server.baseUrl}/api/v1/users/me`, {
      headers: { Authorization: `Bearer ${token}` },
      data: { name: ((await me.json()) as { name: string }).name },
    });
    expect(patched.status()).toBe(200);
    await expect.poll(() => frameEvents(page)).toContain('resource_changed');
    expect(new URL(polls.at(-1)!).searchParams.get('pts')).toBe(String(pts));

    const allowed = await request.post(`${server.baseUrl}/api/v1/_test/live`, {
      data: { websocket: 'allowed' },
    });
    expect(allowed.status()).toBe(204);
    await expect(liveState(page)).toHaveText('connected ws', { timeout: 45_000 });
    const wakes = await page.evaluate(() => window.velmoProbe.live.wakes);
    expect(wakes).toBeGreaterThanOrEqual(1);
    const next = await appendUpdates(request, server, page);
    await expect.poll(() => updatePts(page)).toEqual(range(start + 1, next));
  });
});

test.describe('people of one company', () => {
  let server: RunningServer;
  test.beforeAll(async () => {
    server = await startLocalServer([], probe.dir);
  });
  test.afterAll(async () => server?.stop());

  test('see a colleague come online and go away without waiting for the next presence refresh', async ({
    page,
    browser,
    request,
  }) => {
    await openSignedIn(page, server);
    await startLive(page);
    await expect(liveState(page)).toHaveText('connected ws');

    const colleagueContext = await browser.newContext();
    const colleague = await colleagueContext.newPage();
    await openSignedIn(colleague, server, true, 'dispatcher@demo.velmo.test');
    const token = await colleague.evaluate(() => window.velmoProbe.sessionStore.snapshot().accessToken);
    const me = await request.get(`${server.baseUrl}/api/v1/users/me`, {
      headers: { Authorization: `Bearer ${token}` },
    });
    const colleagueId = String(((await me.json()) as { id: number | string }).id);

    await page.evaluate((id) => {
      const watch = window.velmoProbe.watchPresence([id]);
      (window as unknown as { presenceOf: () => unknown }).presenceOf = () =>
        watch.store.getState().presence[id]?.online ?? null;
    }, colleagueId);
    const online = () =>
      page.evaluate(() => (window as unknown as { presenceOf: () => unknown }).presenceOf());
    // The refresh comes every 30 s; these waits are shorter, so only the live event can answer them.
    await expect.poll(online, { timeout: 10_000 }).toBe(false);

    await startLive(colleague);
    await expect(liveState(colleague)).toHaveText('connected ws');
    await expect.poll(online, { timeout: 10_000 }).toBe(true);

    await colleagueContext.close();
    await expect.poll(online, { timeout: 10_000 }).toBe(false);
    const events = await page.evaluate(
      () => window.velmoProbe.live.frames.filter((f) => f.event === 'presence_update').length,
    );
    expect(events).toBe(2);
  });
});
