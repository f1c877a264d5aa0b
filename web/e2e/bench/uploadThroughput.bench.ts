import { test } from '@playwright/test';
import { execFileSync } from 'node:child_process';
import { request as httpRequest } from 'node:http';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { signInThroughApi } from '../harness/cabinetSession';
import { buildProbe } from '../harness/probeBuild';
import { startLocalServer } from '../harness/localServer';
import { patternBytes } from '../uploadProbe/pattern';

// Upload throughput of one 64 MiB file over loopback, everything against dd writing as much into the
// server's data folder with a sync to disk (the server syncs each file before it answers), in one run:
// - the server: plain (one multipart request) and resumable (8 MiB parts, three at once) from a native
//   client (Node's http, which writes the bytes straight to the socket);
// - the browser: the same two ways through the real client in Chromium.
// dd without the sync is shown beside it. Rounds alternate the order; medians are compared.
// BENCH_QUICK: one round of a file just over one part, only to show that the benchmark still runs.
const MiB = 1024 * 1024;
const quick = Boolean(process.env.BENCH_QUICK);
const size = (quick ? 9 : 64) * MiB;
const rounds = quick ? 1 : 3;
const partSize = 8 * MiB;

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

/** One request from Node: the body chunks are written to the socket as they are. */
function send(
  url: string,
  method: string,
  headers: Record<string, string>,
  body: Buffer[],
): Promise<{ status: number; text: string }> {
  return new Promise((resolve, reject) => {
    const length = body.reduce((n, b) => n + b.length, 0);
    const req = httpRequest(
      url,
      { method, headers: { ...headers, 'Content-Length': String(length) } },
      (res) => {
        let text = '';
        res.setEncoding('utf8');
        res.on('data', (chunk: string) => (text += chunk));
        res.on('end', () => resolve({ status: res.statusCode ?? 0, text }));
      },
    );
    req.on('error', reject);
    for (const chunk of body) req.write(chunk);
    req.end();
  });
}

function expectOk(what: string, answer: { status: number; text: string }) {
  if (answer.status < 200 || answer.status > 299) throw new Error(`${what}: ${answer.status} ${answer.text}`);
  return JSON.parse(answer.text || '{}') as Record<string, unknown>;
}

/** The plain way from Node: the multipart form the web client sends, in one request. */
async function nativePlain(api: string, token: string, data: Buffer): Promise<number> {
  const boundary = `bench${Date.now()}`;
  const field = (name: string, value: string) =>
    `--${boundary}\r\nContent-Disposition: form-data; name="${name}"\r\n\r\n${value}\r\n`;
  const head = Buffer.from(
    `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="bench.bin"\r\n` +
      'Content-Type: application/octet-stream\r\n\r\n',
  );
  const tail = Buffer.from(`\r\n${field('context', 'chat')}${field('type', 'chat')}--${boundary}--\r\n`);
  const started = performance.now();
  const answer = await send(
    `${api}/upload`,
    'POST',
    { Authorization: `Bearer ${token}`, 'Content-Type': `multipart/form-data; boundary=${boundary}` },
    [head, data, tail],
  );
  const ms = performance.now() - started;
  const stored = expectOk('native plain upload', answer);
  if (!stored.fileKey && !stored.key) throw new Error('native plain upload: no key');
  return ms;
}

/** The resumable way from Node: init, the parts three at once, complete. */
async function nativeResumable(api: string, token: string, data: Buffer): Promise<number> {
  const json = { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' };
  const started = performance.now();
  const init = expectOk(
    'init',
    await send(`${api}/upload/resumable/init`, 'POST', json, [
      Buffer.from(
        JSON.stringify({
          filename: 'bench.bin',
          context: 'chat',
          contentType: 'application/octet-stream',
          size: data.length,
          chunkSize: partSize,
        }),
      ),
    ]),
  );
  const id = String(init.sessionId);
  const chunk = Number(init.chunkSize);
  const numbers = Array.from({ length: Math.ceil(data.length / chunk) }, (_, i) => i + 1);
  const worker = async () => {
    for (let n = numbers.shift(); n !== undefined; n = numbers.shift()) {
      const part = data.subarray((n - 1) * chunk, Math.min(n * chunk, data.length));
      expectOk(
        `part ${n}`,
        await send(
          `${api}/upload/resumable/${id}/parts/${n}`,
          'PUT',
          { Authorization: `Bearer ${token}`, 'Content-Type': 'application/octet-stream' },
          [part],
        ),
      );
    }
  };
  await Promise.all([worker(), worker(), worker()]);
  const done = expectOk(
    'complete',
    await send(`${api}/upload/resumable/${id}/complete`, 'POST', json, [Buffer.from('{}')]),
  );
  const ms = performance.now() - started;
  if (!done.key) throw new Error('native resumable upload: no key');
  return ms;
}

const ways = ['browserPlain', 'browserResumable', 'nativePlain', 'nativeResumable'] as const;
type Way = (typeof ways)[number];

test('upload throughput: the server and the browser against dd', async ({ page }) => {
  const probe = await buildProbe('uploadProbe');
  // The plain way sends the whole file in one request, over the default limit of 64 MB.
  const server = await startLocalServer(['--upload-limit', '256'], probe.dir);
  try {
    const api = `${server.baseUrl}/api/v1`;
    await page.goto(`${server.baseUrl}/`);
    await page.locator('body[data-ready="1"]').waitFor({ state: 'attached' });
    await page.evaluate(() => localStorage.setItem('velmo-chat-parts', '1'));
    const status = await page.evaluate(() =>
      window.velmoUploads.sessionStore.login('admin@demo.velmo.test', 'velmo-demo'),
    );
    if (status !== 'ok') throw new Error(`sign-in failed: ${status}`);
    const token = (await signInThroughApi(page.request, server.baseUrl, 'admin@demo.velmo.test'))
      .access_token;
    const data = Buffer.from(patternBytes(size).buffer);

    const browser = async (way: 'plain' | 'resumable') => {
      const run = await page.evaluate(
        ([w, bytes]) => window.velmoUploads.upload(w, bytes, 'bench.bin', 'application/octet-stream'),
        [way, size] as const,
      );
      if (run.error || !run.key)
        throw new Error(`browser ${way} upload failed: ${JSON.stringify(run.error)}`);
      return run.ms;
    };
    const measure: Record<Way, () => Promise<number>> = {
      browserPlain: () => browser('plain'),
      browserResumable: () => browser('resumable'),
      nativePlain: () => nativePlain(api, token, data),
      nativeResumable: () => nativeResumable(api, token, data),
    };

    const times = Object.fromEntries([...ways, 'dd', 'ddSync'].map((w) => [w, [] as number[]])) as Record<
      Way | 'dd' | 'ddSync',
      number[]
    >;
    for (let round = 0; round < rounds; round++) {
      times.ddSync.push(ddMs(server.dataDir, size, true));
      times.dd.push(ddMs(server.dataDir, size, false));
      const order = round % 2 === 0 ? ways : [...ways].reverse();
      for (const way of order) times[way].push(await measure[way]());
    }

    const speed = (way: keyof typeof times) => size / MiB / (median(times[way]) / 1000);
    const line = (label: string, way: keyof typeof times) =>
      `${label.padEnd(34)} ${speed(way).toFixed(1).padStart(7)} MiB/s, ` +
      `ratio to dd with fsync ${(speed(way) / speed('ddSync')).toFixed(2)}`;
    if (quick) console.log('quick mode: one small round, figures not meaningful');
    console.log(`upload of ${size / MiB} MiB over loopback, medians of ${rounds} rounds`);
    console.log(line('dd into the data folder, fsync', 'ddSync'));
    console.log(line('dd into the data folder, no sync', 'dd'));
    console.log(line('server, plain, native client', 'nativePlain'));
    console.log(line('server, resumable, native client', 'nativeResumable'));
    console.log(line('browser, plain', 'browserPlain'));
    console.log(line('browser, resumable', 'browserResumable'));
    console.log(
      `goal, plain uploads at least 0.5 of dd with fsync: the server ${(speed('nativePlain') / speed('ddSync')).toFixed(2)}, ` +
        `through the browser ${(speed('browserPlain') / speed('ddSync')).toFixed(2)}`,
    );
  } finally {
    await server.stop();
    probe.remove();
  }
});
