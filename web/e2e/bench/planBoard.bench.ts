import { test, type APIRequestContext, type Page } from '@playwright/test';
import { signInThroughApi, signInToCabinet } from '../harness/cabinetSession';
import { startLocalServer } from '../harness/localServer';

// First render of the plan board for a month laid out over a large fleet (2,000 lifts, 20 mechanics)
// against the same board of a tiny company (5 lifts, 1 mechanic), in one browser and one server:
// from navigation to the grid and the visit list on screen. Rounds alternate the order; medians are
// compared. BENCH_QUICK: a small fleet and one round, only to show that the benchmark still runs.
const quick = Boolean(process.env.BENCH_QUICK);
const large = quick ? { lifts: 100, mechanics: 4 } : { lifts: 2000, mechanics: 20 };
const rounds = quick ? 1 : 5;
const password = 'bench-password';

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function fleet(
  request: APIRequestContext,
  base: string,
  company: string,
  size: { lifts: number; mechanics: number },
): Promise<string> {
  const made = await request.post(`${base}/api/v1/_test/maintenance/fleet`, {
    data: { company, password, ...size },
  });
  if (!made.ok()) throw new Error(`fleet ${company}: ${made.status()} ${await made.text()}`);
  const { login } = (await made.json()) as { login: string };
  const { access_token } = await signInThroughApi(request, base, login, password);
  // The generated companies keep Moscow time (UTC+3, no daylight saving): their current month.
  const period = new Date(Date.now() + 3 * 3600_000).toISOString().slice(0, 7);
  const laid = await request.post(`${base}/api/v1/maintenance/plan/layout`, {
    headers: { Authorization: `Bearer ${access_token}` },
    data: { period, dryRun: false },
  });
  if (!laid.ok()) throw new Error(`layout ${company}: ${laid.status()} ${await laid.text()}`);
  return login;
}

/** Milliseconds from navigation to the board's grid and list on screen. */
async function firstRender(page: Page, base: string, login: string): Promise<number> {
  await signInToCabinet(page, base, login, password);
  const started = performance.now();
  await page.goto(`${base}/cabinet/work/plan/`);
  await page.getByRole('table', { name: 'Выезды по механикам и дням' }).waitFor();
  await page.getByRole('heading', { level: 3 }).first().waitFor();
  return performance.now() - started;
}

test('plan board first render: large fleet vs tiny company', async ({ page, request }) => {
  const server = await startLocalServer(['--test-control']);
  try {
    const big = await fleet(request, server.baseUrl, 'benchbig', large);
    const tiny = await fleet(request, server.baseUrl, 'benchtiny', { lifts: 5, mechanics: 1 });
    // One unmeasured load of each warms the page's chunks and the server's caches.
    await firstRender(page, server.baseUrl, tiny);
    await firstRender(page, server.baseUrl, big);
    const times = { big: [] as number[], tiny: [] as number[] };
    for (let round = 0; round < rounds; round++) {
      const order = round % 2 === 0 ? (['big', 'tiny'] as const) : (['tiny', 'big'] as const);
      for (const which of order)
        times[which].push(await firstRender(page, server.baseUrl, which === 'big' ? big : tiny));
    }
    const ratio = median(times.big) / median(times.tiny);
    console.log(
      `plan board first render, ${large.lifts} lifts / ${large.mechanics} mechanics vs 5 lifts / 1 mechanic: ` +
        `${ratio.toFixed(2)}x (medians of ${rounds} rounds)`,
    );
  } finally {
    await server.stop();
  }
});
