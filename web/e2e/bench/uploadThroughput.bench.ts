import { test } from '@playwright/test';
import { execFileSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { buildProbe } from '../harness/probeBuild';
import { startLocalServer } from '../harness/localServer';

// Throughput of one 64 MiB file over loopback through the real client in Chromium: resumable (parts,
// three at once) against plain (one multipart request), and both against dd writing the same size into
// the server's data folder (with and without a sync to disk; the server syncs each file before it answers).
// Rounds alternate the order; medians are compared.
// BENCH_QUICK: one round of a file just over one part, only to show that the benchmark still runs.
const MiB = 1024 * 1024;
const quick = Boolean(process.env.BENCH_QUICK);
const size = (quick ? 9 : 64) * MiB;
const rounds = quick ? 1 : 3;

/** Milliseconds dd takes to write `bytes` into `dir`, with `conv=fsync` when `sync`. */
function ddMs(dir: string, bytes: number, sync: boolean): number {
  const target = join(dir, 'dd-bench.bin');
  const args = [
    'if=/dev/zero',
    `of=${target}`,
    'bs=1M',
    `count=${bytes / MiB}`,
    ...(sync ? ['conv=fsync'] : []),
  ];
  const started = performance.now();
  execFileSync('dd', args, { stdio: 'ignore' });
  const ms = performance.now() - started;
  rmSync(target, { force: true });
  return ms;
}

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

    const times: Record<'resumable' | 'plain' | 'dd' | 'ddSync', number[]> = {
      resumable: [],
      plain: [],
      dd: [],
      ddSync: [],
    };
    for (let round = 0; round < rounds; round++) {
      times.dd.push(ddMs(server.dataDir, size, false));
      times.ddSync.push(ddMs(server.dataDir, size, true));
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
    const speed = (way: keyof typeof times) => size / MiB / (median(times[way]) / 1000);
    if (quick) console.log('quick mode: one small round, figures not meaningful');
    console.log(`plain:     ${speed('plain').toFixed(1)} MiB/s (median of ${rounds})`);
    console.log(`resumable: ${speed('resumable').toFixed(1)} MiB/s (median of ${rounds})`);
    console.log(
      `dd into the data folder: ${speed('dd').toFixed(1)} MiB/s, with conv=fsync ${speed('ddSync').toFixed(1)} MiB/s`,
    );
    console.log(`ratio resumable/plain throughput: ${(speed('resumable') / speed('plain')).toFixed(2)}`);
    console.log(
      `ratio plain/dd throughput: ${(speed('plain') / speed('dd')).toFixed(2)}, ` +
        `plain/dd with fsync: ${(speed('plain') / speed('ddSync')).toFixed(2)} (goal: at least 0.5)`,
    );
  } finally {
    await server.stop();
    probe.remove();
  }
});
