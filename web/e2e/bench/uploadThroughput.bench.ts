import { test } from '@playwright/test';
import { buildProbe } from '../harness/probeBuild';
import { startLocalServer } from '../harness/localServer';

// Throughput of one 64 MiB file over loopback through the real client in Chromium: resumable (parts,
// three at once) against plain (one multipart request). Rounds alternate the order; medians are compared.
// BENCH_QUICK: one round of a file just over one part, only to show that the benchmark still runs.
const quick = Boolean(process.env.BENCH_QUICK);
const MiB = 1024 * 1024;
const size = (quick ? 9 : 64) * MiB;
const rounds = quick ? 1 : 3;

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

test('upload throughput: resumable vs plain', async ({ page }) => {
  const probe = await buildProbe('uploadProbe');
  // The plain way sends the whole file in one request, over the default limit of 64 MB.
  const server = await startLocalServer(['--upload-limit', '256'], probe.dir);
  try {
    await page.goto(`${server.baseUrl}/`);
    await page.locator('body[data-ready="1"]').waitFor({ state: 'attached' });
    await page.evaluate(() => localStorage.setItem('velmo-chat-parts', '1'));
    const status = await page.evaluate(() =>
      window.velmoUploads.sessionStore.login('admin@demo.velmo.test', 'velmo-demo'),
    );
    if (status !== 'ok') throw new Error(`sign-in failed: ${status}`);

    const times: Record<'resumable' | 'plain', number[]> = { resumable: [], plain: [] };
    for (let round = 0; round < rounds; round++) {
      const order = round % 2 === 0 ? (['resumable', 'plain'] as const) : (['plain', 'resumable'] as const);
      for (const way of order) {
        const run = await page.evaluate(
          ([w, bytes]) => window.velmoUploads.upload(w, bytes, 'bench.bin', 'application/octet-stream'),
          [way, size] as const,
        );
        if (run.error || !run.key) throw new Error(`${way} upload failed: ${JSON.stringify(run.error)}`);
        times[way].push(run.ms);
      }
    }
    const speed = (way: 'resumable' | 'plain') => size / MiB / (median(times[way]) / 1000);
    console.log(`plain:     ${speed('plain').toFixed(1)} MiB/s (median of ${rounds})`);
    console.log(`resumable: ${speed('resumable').toFixed(1)} MiB/s (median of ${rounds})`);
    console.log(`ratio resumable/plain throughput: ${(speed('resumable') / speed('plain')).toFixed(2)}`);
  } finally {
    await server.stop();
    probe.remove();
  }
});
