import { test, type Page } from '@playwright/test';
import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { signInThroughApi, signInToCabinet } from '../harness/cabinetSession';
import { startLocalServer, webExport, type RunningServer } from '../harness/localServer';

// The cabinet home in Chromium, two local Service APIs with the demo data, one of them with 10,000
// more tickets, in one browser:
// 1. from navigation to "/cabinet/" until the last of its blocks is ready (and the first), with the
//    tickets cache of an earlier visit (warm: each visit waits for its cache write) and without it
//    (cold: the store syncs every ticket from the server);
// 2. the JavaScript fetched before the first block was ready, against all JavaScript of the export.
// A block is ready when its section says data-state="ready" with nothing pending inside (the chart's
// own chunk), the metric cards when all of them are on screen; which blocks to wait for is taken from
// an unmeasured visit that was left to settle. Rounds alternate the order; medians are compared.
// BENCH_QUICK: 500 tickets, one round.
const quick = Boolean(process.env.BENCH_QUICK);
const extra = quick ? 500 : 10_000;
const rounds = quick ? 1 : 5;
const viewer = 'dispatcher@demo.velmo.test';
const admin = 'admin@demo.velmo.test';

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kib = (bytes: number) => `${(bytes / 1024).toFixed(0)} KiB`;
const ms = (v: number) => `${v.toFixed(0)} ms`;

/** Records, from the document's start, when each home block and the full row of cards got ready. */
function watchBlocks() {
  performance.setResourceTimingBufferSize(5000);
  const seen = { blocks: {} as Record<string, number>, cards: {} as Record<number, number> };
  (window as unknown as { homeReady: typeof seen }).homeReady = seen;
  const check = () => {
    const at = performance.now();
    for (const section of document.querySelectorAll('section[data-state="ready"]')) {
      const label = section.getAttribute('aria-label') ?? '';
      if (!(label in seen.blocks) && !section.querySelector('[data-pending]')) seen.blocks[label] = at;
    }
    const cards = document.querySelectorAll('[data-metric]').length;
    if (cards > 0 && !(cards in seen.cards)) seen.cards[cards] = at;
  };
  new MutationObserver(check).observe(document, {
    subtree: true,
    childList: true,
    attributes: true,
    attributeFilter: ['data-state'],
  });
}

interface Expected {
  blocks: string[];
  cards: number;
}

/** What the settled page shows: the blocks and the number of cards. Fails on a block in error. */
async function settledBlocks(page: Page): Promise<Expected> {
  const snapshot = () =>
    page.evaluate(() => {
      const sections = [...document.querySelectorAll('section[data-state]')];
      return {
        loading:
          sections.some(
            (s) => s.getAttribute('data-state') === 'loading' || s.querySelector('[data-pending]'),
          ) || !document.querySelector('[data-metric]'),
        failed: sections.filter((s) => s.getAttribute('data-state') === 'error').map((s) => s.ariaLabel),
        blocks: sections.map((s) => s.getAttribute('aria-label') ?? '').sort(),
        cards: document.querySelectorAll('[data-metric]').length,
      };
    });
  let last = '';
  for (let tries = 0; tries < 120; tries++) {
    const now = await snapshot();
    if (now.failed.length > 0) throw new Error(`home blocks failed: ${now.failed.join(', ')}`);
    const shape = JSON.stringify({ blocks: now.blocks, cards: now.cards });
    if (!now.loading && shape === last) return { blocks: now.blocks, cards: now.cards };
    last = now.loading ? '' : shape;
    await page.waitForTimeout(1000);
  }
  throw new Error('the home page did not settle');
}

interface Visit {
  first: number;
  last: number;
  /** Each block's time, the cards under "cards". */
  each: Record<string, number>;
  /** Script bytes (decoded) and files whose response ended before the first block was ready. */
  scriptBefore: { bytes: number; files: number };
  scriptAll: { bytes: number; files: number };
}

/**
 * Waits until the page's ticket store has written its cache after `since` (it writes a few seconds after
 * a sync), so that the next visit of a warm round really finds the tickets cached.
 */
async function cacheWritten(page: Page, since: number) {
  await page.waitForFunction(
    (since) =>
      new Promise<boolean>((resolve) => {
        const open = indexedDB.open('velmo-tickets-cache');
        open.onerror = () => resolve(false);
        open.onsuccess = () => {
          const db = open.result;
          if (!db.objectStoreNames.contains('entries')) {
            db.close();
            resolve(false);
            return;
          }
          const all = db.transaction('entries').objectStore('entries').getAll();
          all.onsuccess = () => {
            db.close();
            resolve((all.result as { cursorAt?: number }[]).some((e) => (e.cursorAt ?? 0) >= since));
          };
          all.onerror = () => resolve(false);
        };
      }),
    since,
    { timeout: 60_000, polling: 500 },
  );
}

async function visit(page: Page, base: string, expected: Expected, cold: boolean): Promise<Visit> {
  await page.goto(`${base}/healthz`);
  const since = await page.evaluate(() => Date.now());
  if (cold) {
    await page.evaluate(
      () =>
        new Promise<void>((resolve, reject) => {
          const removal = indexedDB.deleteDatabase('velmo-tickets-cache');
          removal.onsuccess = () => resolve();
          removal.onerror = () => reject(removal.error);
          removal.onblocked = () => reject(new Error('tickets cache still open'));
        }),
    );
  }
  await page.goto(`${base}/cabinet/`);
  await page.waitForFunction(
    ({ blocks, cards }) => {
      const seen = (
        window as unknown as { homeReady: { blocks: Record<string, number>; cards: Record<number, number> } }
      ).homeReady;
      return blocks.every((b) => b in seen.blocks) && (cards === 0 || cards in seen.cards);
    },
    expected,
    { timeout: 120_000 },
  );
  const result = await page.evaluate(({ blocks, cards }) => {
    const seen = (
      window as unknown as { homeReady: { blocks: Record<string, number>; cards: Record<number, number> } }
    ).homeReady;
    const each: Record<string, number> = Object.fromEntries(blocks.map((b) => [b, seen.blocks[b]]));
    if (cards > 0) each.cards = seen.cards[cards];
    const times = Object.values(each);
    const first = Math.min(...times);
    const scripts = (performance.getEntriesByType('resource') as PerformanceResourceTiming[]).filter((e) =>
      new URL(e.name).pathname.endsWith('.js'),
    );
    const sum = (list: PerformanceResourceTiming[]) => ({
      bytes: list.reduce((s, e) => s + e.decodedBodySize, 0),
      files: list.length,
    });
    return {
      first,
      last: Math.max(...times),
      each,
      scriptBefore: sum(scripts.filter((e) => e.responseEnd <= first)),
      scriptAll: sum(scripts),
    };
  }, expected);
  await cacheWritten(page, since);
  return result;
}

/** All JavaScript files of the export. */
function exportScripts(dir: string): { bytes: number; files: number } {
  let bytes = 0;
  let files = 0;
  for (const entry of readdirSync(dir, { recursive: true, encoding: 'utf8' })) {
    if (!entry.endsWith('.js')) continue;
    bytes += statSync(join(dir, entry)).size;
    files++;
  }
  return { bytes, files };
}

test('home page: last block ready, demo data vs 10,000 more tickets; JavaScript before the first block', async ({
  page,
}) => {
  const servers: RunningServer[] = [];
  try {
    servers.push(await startLocalServer(['--test-control']), await startLocalServer(['--test-control']));
    const [demo, heavy] = servers.map((s) => s.baseUrl);
    const signed = await signInThroughApi(page.request, heavy, admin);
    // Open, completed and archived, so the chart, the median and the mechanics have work to do.
    for (const [status, share] of [
      ['new', 0.5],
      ['completed', 0.25],
      ['archived', 0.25],
    ] as const) {
      const generated = await page.request.post(`${heavy}/api/v1/_test/tickets/generate`, {
        data: { company: signed.company, count: extra * share, login: admin, status },
      });
      if (!generated.ok())
        throw new Error(`generate failed: ${generated.status()} ${await generated.text()}`);
    }
    // One tab per server, each staying on its own origin as a person's tab would (a tab that went to
    // the other origin and back was seen to come back without its tickets cache).
    await page.context().addInitScript(watchBlocks);
    const tabs: Record<string, Page> = { [demo]: page, [heavy]: await page.context().newPage() };
    const expected: Record<string, Expected> = {};
    for (const base of [demo, heavy]) {
      const page = tabs[base];
      await signInToCabinet(page, base, viewer);
      // Unmeasured: fills the tickets cache and the HTTP cache, and shows which blocks to wait for.
      const since = await page.evaluate(() => Date.now());
      await page.goto(`${base}/cabinet/`);
      await settledBlocks(page);
      await cacheWritten(page, since);
      await page.goto(`${base}/cabinet/`);
      expected[base] = await settledBlocks(page);
    }
    if (JSON.stringify(expected[demo]) !== JSON.stringify(expected[heavy])) {
      console.log(`note: the pages differ: ${JSON.stringify(expected)}`);
    }

    const cases = ['demo-warm', 'heavy-warm', 'demo-cold', 'heavy-cold'] as const;
    const runs = Object.fromEntries(cases.map((c) => [c, [] as Visit[]])) as Record<
      (typeof cases)[number],
      Visit[]
    >;
    for (let round = 0; round < rounds; round++) {
      for (const cache of ['cold', 'warm'] as const) {
        const pair = round % 2 === 0 ? (['demo', 'heavy'] as const) : (['heavy', 'demo'] as const);
        for (const which of pair) {
          const base = which === 'demo' ? demo : heavy;
          runs[`${which}-${cache}`].push(await visit(tabs[base], base, expected[base], cache === 'cold'));
        }
      }
    }

    const med = (c: (typeof cases)[number], key: 'first' | 'last') => median(runs[c].map((r) => r[key]));
    if (quick) console.log('quick mode: one small round, figures not meaningful');
    console.log(
      `cabinet home, dispatcher, demo data vs demo data + ${extra} tickets (medians of ${rounds} rounds); ` +
        `blocks waited for: ${expected[demo].blocks.join(', ')}, ${expected[demo].cards} cards`,
    );
    for (const cache of ['warm', 'cold'] as const) {
      const d = `demo-${cache}` as const;
      const h = `heavy-${cache}` as const;
      console.log(
        `${cache === 'warm' ? 'tickets cached' : 'no tickets cache'}: last block ready ` +
          `${ms(med(h, 'last'))} vs ${ms(med(d, 'last'))}, ratio ${(med(h, 'last') / med(d, 'last')).toFixed(2)}; ` +
          `first block ${ms(med(h, 'first'))} vs ${ms(med(d, 'first'))}, ratio ${(med(h, 'first') / med(d, 'first')).toFixed(2)}`,
      );
    }
    for (const c of cases) {
      const names = Object.keys(runs[c][0].each);
      const each = names.map((n) => `${n} ${ms(median(runs[c].map((r) => r.each[n])))}`);
      console.log(`  ${c}: ${each.join(', ')}`);
    }
    const sample = runs['demo-cold'][0];
    const all = exportScripts(webExport);
    console.log(
      `JavaScript before the first block: ${kib(sample.scriptBefore.bytes)} in ${sample.scriptBefore.files} files ` +
        `of the export's ${kib(all.bytes)} in ${all.files} files, ratio ${(sample.scriptBefore.bytes / all.bytes).toFixed(2)} ` +
        `(the visit fetched ${kib(sample.scriptAll.bytes)} in ${sample.scriptAll.files} files by its last block)`,
    );
  } finally {
    for (const server of servers) await server.stop();
  }
});
