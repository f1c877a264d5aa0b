// Loopback fan-out of the live hub: one change on the server, its arrival in every connected socket.
// Run by live_fanout.sh with: node --experimental-websocket live_fanout.mjs BASE TOKEN COMPANY PID
import { readFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';

const [base, token, company, pid] = process.argv.slice(2);
// BENCH_QUICK: a few sockets and changes, only to show that the benchmark still runs.
const quick = Boolean(process.env.BENCH_QUICK);
const sockets = Number(process.env.BENCH_SOCKETS ?? (quick ? 5 : 100));
const rounds = Number(process.env.BENCH_ROUNDS ?? (quick ? 3 : 50));
const idleSockets = Number(process.env.BENCH_IDLE_SOCKETS ?? (quick ? 20 : 1000));
const wsUrl = `${base.replace(/^http/, 'ws')}/ws`;

function open() {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(wsUrl, ['bearer', token]);
    ws.onopen = () => resolve(ws);
    ws.onerror = () => reject(new Error('socket refused'));
  });
}

const rssKb = () => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function append() {
  const res = await fetch(`${base}/api/v1/_test/updates`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ login: 'admin@demo.velmo.test', company, kind: 'bench' }),
  });
  if (res.status !== 200) throw new Error(`append failed: ${res.status} ${await res.text()}`);
}

// Baseline: one loopback request and its answer, the floor of any change's way to a client.
const baseline = [];
for (let i = 0; i < rounds; i++) {
  const t0 = performance.now();
  await (await fetch(`${base}/healthz`)).text();
  baseline.push(performance.now() - t0);
}

const open100 = await Promise.all(Array.from({ length: sockets }, open));
let arrivals = [];
let t0 = 0;
for (const ws of open100) {
  ws.onmessage = (event) => {
    if (JSON.parse(event.data).event === 'updates') arrivals.push(performance.now() - t0);
  };
}
await sleep(200);

const latencies = [];
for (let round = 0; round < rounds; round++) {
  arrivals = [];
  t0 = performance.now();
  await append();
  const deadline = performance.now() + 30_000;
  while (arrivals.length < sockets) {
    if (performance.now() > deadline) {
      throw new Error(`round ${round}: ${arrivals.length} of ${sockets} sockets got the change`);
    }
    await sleep(1);
  }
  latencies.push(...arrivals);
}
for (const ws of open100) ws.close();
await sleep(500);

// Memory of idle sockets: the server's resident size before and after opening them.
const before = rssKb();
const idle = [];
for (let i = 0; i < idleSockets; i += 100) {
  idle.push(...(await Promise.all(Array.from({ length: Math.min(100, idleSockets - i) }, open))));
}
await sleep(1000);
const after = rssKb();
for (const ws of idle) ws.close();

latencies.sort((a, b) => a - b);
baseline.sort((a, b) => a - b);
const median = quantile(latencies, 0.5);
const p99 = quantile(latencies, 0.99);
const baseMedian = quantile(baseline, 0.5);
console.log(`loopback, ${sockets} sockets of one person, ${rounds} changes`);
console.log(`  GET /healthz round trip (baseline)     median ${baseMedian.toFixed(2)} ms`);
console.log(`  change → arrival in each socket        median ${median.toFixed(2)} ms   p99 ${p99.toFixed(2)} ms`);
console.log(`ratio fan-out/baseline: median ${(median / baseMedian).toFixed(2)}, p99 ${(p99 / baseMedian).toFixed(2)}`);
console.log(`ratio p99/median of the fan-out: ${(p99 / median).toFixed(2)}`);
console.log(
  `server memory per idle socket: ${((after - before) / idleSockets).toFixed(1)} KB ` +
    `(${idleSockets} sockets; ${(((after - before) / before) * 100).toFixed(0)}% of the server's ${before} KB before)`,
);
process.exit(0);
