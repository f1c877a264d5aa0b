import { test, type Page } from '@playwright/test';
import { buildProbe } from '../harness/probeBuild';
import { startLocalServer } from '../harness/localServer';

// The ticket store in Chromium against a local Service API holding N tickets of one company:
// 1. a full sync into an empty cache (the store's sync until the list holds N, then the cache write),
//    against fetching and parsing the same sync pages in the same page;
// 2. reading the cached list on load (the store's start until it is ready from the cache, the network
//    sync blocked), N tickets against 100.
// Rounds alternate the order; medians are compared.
// BENCH_QUICK: a few hundred tickets, one round, only to show that the benchmark still runs.
const quick = Boolean(process.env.BENCH_QUICK);
const count = quick ? 300 : 10_000;
const small = 100;
const rounds = quick ? 1 : 5;
const login = 'admin@podem.velmo.test';

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function openProbe(page: Page, base: string) {
  await page.goto(`${base}/`);
  await page.locator('body[data-ready="1"]').waitFor({ state: 'attached' });
}

/** Fetches every sync page with the page's token and parses it, as plain JSON work. */
function fetchAndParse(page: Page): Promise<{ ms: number; tickets: number }> {
  return page.evaluate(async () => {
    const token = window.ticketProbe.sessionStore.snapshot().accessToken;
    const started = performance.now();
    let since: string | null = null;
    let tickets = 0;
    for (let i = 0; i < 20; i++) {
      const url: string = `/api/v1/tickets/sync${since ? `?since=${encodeURIComponent(since)}` : ''}`;
      const answer = await fetch(url, { headers: { Authorization: `Bearer ${token}` } });
      const body = JSON.parse(await answer.text()) as {
        tickets: unknown[];
        serverTime: string;
        truncated: boolean;
      };
      tickets += body.tickets.length;
      since = body.serverTime;
      if (!body.truncated) break;
    }
    return { ms: performance.now() - started, tickets };
  });
}

/** Starts the store with an empty cache and waits for `expected` tickets, then writes the cache. */
function fullSync(page: Page, expected: number): Promise<number> {
  return page.evaluate(async (expected) => {
    const probe = window.ticketProbe;
    const snapshot = probe.sessionStore.snapshot();
    const session = `${snapshot.user?.id}:${snapshot.company ?? ''}`;
    await probe.ticketsCache.removeSessions([session]);
    await probe.loadRights();
    const started = performance.now();
    probe.ticketStore.start();
    await new Promise<void>((resolve) => {
      const check = () => {
        if (probe.ticketStore.getState().list.length >= expected) {
          off();
          resolve();
        }
      };
      const off = probe.ticketStore.subscribe(check);
      check();
    });
    const state = probe.ticketStore.getState();
    // The write the store schedules after a quiet moment, done here at once.
    await probe.ticketsCache.write(session, 'tickets', {
      list: state.list,
      cursor: 'bench',
      cursorAt: Date.now(),
    });
    return performance.now() - started;
  }, expected);
}

/** Puts `size` tickets of the current list in the cache (the page has synced before). */
function seedCache(page: Page, size: number): Promise<void> {
  return page.evaluate(async (size) => {
    const probe = window.ticketProbe;
    const snapshot = probe.sessionStore.snapshot();
    const session = `${snapshot.user?.id}:${snapshot.company ?? ''}`;
    const list = probe.ticketStore.getState().list.slice(0, size);
    await probe.ticketsCache.write(session, 'tickets', { list, cursor: 'bench', cursorAt: Date.now() });
  }, size);
}

/** A fresh load: the store's start until it is ready from the cache. */
function cachedLoad(page: Page, expected: number): Promise<number> {
  return page.evaluate(async (expected) => {
    const probe = window.ticketProbe;
    await probe.loadRights();
    const started = performance.now();
    probe.ticketStore.start();
    await new Promise<void>((resolve) => {
      const check = () => {
        const state = probe.ticketStore.getState();
        if (state.ready && state.list.length === expected) {
          off();
          resolve();
        }
      };
      const off = probe.ticketStore.subscribe(check);
      check();
    });
    return performance.now() - started;
  }, expected);
}

test('ticket store: full sync and cached load', async ({ page }) => {
  const probe = await buildProbe('ticketProbe');
  const server = await startLocalServer(['--test-control'], probe.dir);
  try {
    await openProbe(page, server.baseUrl);
    const status = await page.evaluate(
      (login) => window.ticketProbe.sessionStore.login(login, 'velmo-demo'),
      login,
    );
    if (status !== 'ok') throw new Error(`sign-in failed: ${status}`);
    const company = await page.evaluate(() => window.ticketProbe.sessionStore.snapshot().company);
    const generated = await page.request.post(`${server.baseUrl}/api/v1/_test/tickets/generate`, {
      data: { company, count, login },
    });
    if (!generated.ok()) throw new Error(`generate failed: ${generated.status()} ${await generated.text()}`);
    const total = (await fetchAndParse(page)).tickets;

    const times = {
      parse: [] as number[],
      sync: [] as number[],
      loadBig: [] as number[],
      loadSmall: [] as number[],
    };
    for (let round = 0; round < rounds; round++) {
      // A new page each time: the store runs once per page.
      for (const way of round % 2 === 0 ? (['parse', 'sync'] as const) : (['sync', 'parse'] as const)) {
        await openProbe(page, server.baseUrl);
        if (way === 'parse') times.parse.push((await fetchAndParse(page)).ms);
        else times.sync.push(await fullSync(page, total));
      }
    }

    // Reading on load, with the network sync blocked so only the cache can make the list ready.
    for (let round = 0; round < rounds; round++) {
      for (const size of round % 2 === 0 ? [total, small] : [small, total]) {
        await page.unrouteAll();
        await openProbe(page, server.baseUrl);
        await fullSync(page, total);
        await seedCache(page, size);
        await page.route('**/api/v1/tickets/sync**', (route) => route.abort());
        await openProbe(page, server.baseUrl);
        (size === small ? times.loadSmall : times.loadBig).push(await cachedLoad(page, size));
      }
    }

    const ms = (v: number) => `${v.toFixed(1)} ms`;
    const parse = median(times.parse);
    const sync = median(times.sync);
    const loadBig = median(times.loadBig);
    const loadSmall = median(times.loadSmall);
    console.log(`tickets: ${total} (${rounds} rounds, medians)`);
    console.log(`full sync into an empty cache: ${ms(sync)}; fetch + parse of the same pages: ${ms(parse)}`);
    console.log(`  ratio sync / fetch+parse: ${(sync / parse).toFixed(2)}`);
    console.log(`cached load of ${total}: ${ms(loadBig)}; of ${small}: ${ms(loadSmall)}`);
    console.log(`  ratio ${total} / ${small}: ${(loadBig / loadSmall).toFixed(2)}`);
  } finally {
    await server.stop();
    probe.remove();
  }
});
