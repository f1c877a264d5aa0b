import { test, type Page } from '@playwright/test';
import { signInThroughApi, signInToCabinet } from '../harness/cabinetSession';
import { startLocalServer } from '../harness/localServer';

// The tickets list in the cabinet with N cached tickets against 100, in one browser and one server:
// 1. first render: from navigation to the first card on screen, the list restored from the cache
//    (the network sync is blocked, so the cache alone fills it);
// 2. a search keystroke: from the input event to the second frame after it.
// Rounds alternate the order; medians are compared. BENCH_QUICK: 500 tickets, one round.
const quick = Boolean(process.env.BENCH_QUICK);
const count = quick ? 500 : 10_000;
const small = 100;
const rounds = quick ? 1 : 5;
const login = 'admin@podem.velmo.test';

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/** Writes the account's tickets cache as the store does, with the first `size` tickets. */
function seedCache(page: Page, key: string, list: unknown[]): Promise<void> {
  return page.evaluate(
    ({ key, list }) =>
      new Promise<void>((resolve, reject) => {
        const open = indexedDB.open('velmo-tickets-cache', 1);
        open.onupgradeneeded = () => open.result.createObjectStore('entries');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const tx = db.transaction('entries', 'readwrite');
          tx.objectStore('entries').put({ list, cursor: null, cursorAt: 0 }, key);
          tx.oncomplete = () => {
            db.close();
            resolve();
          };
          tx.onerror = () => reject(tx.error);
        };
      }),
    { key, list },
  );
}

async function firstRender(page: Page, base: string): Promise<number> {
  const started = performance.now();
  await page.goto(`${base}/cabinet/tickets/`);
  await page.getByTestId('ticket-card').first().waitFor();
  return performance.now() - started;
}

/** One character typed into the search once the page is idle, until the second frame after it. */
function keystroke(page: Page): Promise<{ handled: number; framed: number }> {
  return page.evaluate(
    () =>
      new Promise<{ handled: number; framed: number }>((resolve) => {
        requestIdleCallback(() => type(), { timeout: 3000 });
        function type() {
          const input = document.querySelector<HTMLInputElement>('input[type="search"]')!;
          input.focus();
          const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
          const started = performance.now();
          setValue.call(input, `${input.value}7`);
          input.dispatchEvent(new Event('input', { bubbles: true }));
          // A typed character is a discrete event: the list renders before dispatch returns.
          const handled = performance.now() - started;
          requestAnimationFrame(() =>
            requestAnimationFrame(() => resolve({ handled, framed: performance.now() - started })),
          );
        }
      }),
  );
}

test('tickets list: first render and a search keystroke, many cached tickets vs 100', async ({ page }) => {
  const server = await startLocalServer(['--test-control']);
  try {
    const base = server.baseUrl;
    const signed = await signInThroughApi(page.request, base, login);
    const generated = await page.request.post(`${base}/api/v1/_test/tickets/generate`, {
      data: { company: signed.company, count, login },
    });
    if (!generated.ok()) throw new Error(`generate failed: ${generated.status()} ${await generated.text()}`);
    const all: unknown[] = [];
    let since = '';
    for (let i = 0; i < 20; i++) {
      const res = await page.request.get(
        `${base}/api/v1/tickets/sync${since ? `?since=${encodeURIComponent(since)}` : ''}`,
        { headers: { Authorization: `Bearer ${signed.access_token}` } },
      );
      const body = (await res.json()) as { tickets: unknown[]; serverTime: string; truncated: boolean };
      all.push(...body.tickets);
      since = body.serverTime;
      if (!body.truncated) break;
    }
    const cacheKey = `${signed.user.id}:${signed.company}|tickets`;
    await signInToCabinet(page, base, login);
    await page.route('**/api/v1/tickets/sync**', (route) => route.abort());

    const measure = async (size: number) => {
      await page.goto(`${base}/healthz`);
      await seedCache(page, cacheKey, all.slice(0, size));
      const render = await firstRender(page, base);
      const typed = await keystroke(page);
      return { render, typed };
    };
    // Unmeasured: warms the page's chunks.
    await measure(small);
    await measure(all.length);
    const series = () => ({ render: [] as number[], handled: [] as number[], framed: [] as number[] });
    const times = { big: series(), small: series() };
    for (let round = 0; round < rounds; round++) {
      const order = round % 2 === 0 ? (['big', 'small'] as const) : (['small', 'big'] as const);
      for (const which of order) {
        const { render, typed } = await measure(which === 'big' ? all.length : small);
        times[which].render.push(render);
        times[which].handled.push(typed.handled);
        times[which].framed.push(typed.framed);
      }
    }
    const ms = (v: number) => `${v.toFixed(1)} ms`;
    const ratio = (key: 'render' | 'handled' | 'framed') =>
      (median(times.big[key]) / median(times.small[key])).toFixed(2);
    console.log(`tickets list, ${all.length} cached tickets vs ${small} (medians of ${rounds} rounds)`);
    console.log(
      `first render: ${ms(median(times.big.render))} vs ${ms(median(times.small.render))}; ratio ${ratio('render')}`,
    );
    console.log(
      `search keystroke, rendered: ${ms(median(times.big.handled))} vs ${ms(median(times.small.handled))}; ratio ${ratio('handled')}`,
    );
    console.log(
      `search keystroke, to the second frame: ${ms(median(times.big.framed))} vs ${ms(median(times.small.framed))}; ratio ${ratio('framed')}`,
    );
  } finally {
    await server.stop();
  }
});
