import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

export const repoRoot = resolve(import.meta.dirname, '../../..');
export const serverBinary = join(repoRoot, 'build/bin/velmo-server');
export const webExport = process.env.VELMO_WEB_EXPORT ?? join(repoRoot, 'build/web');

export interface RunningServer {
  baseUrl: string;
  dataDir: string;
  stop(): Promise<void>;
  /** Stops the process and starts it again on the same port with the same data (the live channel's outage). */
  restart(pause?: () => Promise<void>): Promise<void>;
}

export function freePort(): Promise<number> {
  return new Promise((ok, fail) => {
    const probe = createServer();
    probe.unref();
    probe.on('error', fail);
    probe.listen(0, '127.0.0.1', () => {
      const address = probe.address();
      probe.close(() =>
        typeof address === 'object' && address ? ok(address.port) : fail(new Error('no port')),
      );
    });
  });
}

/**
 * Starts the local Service API on a free loopback port with a fresh data folder, serving the web
 * export (or another built page folder) from the same origin. A missing server binary is an error:
 * the suite never runs without the API it tests.
 */
export async function startLocalServer(
  extraArgs: string[] = [],
  webDir: string = webExport,
): Promise<RunningServer> {
  if (!existsSync(serverBinary)) {
    throw new Error(`the local Service API is not built: ${serverBinary} is missing (run make build)`);
  }
  if (!existsSync(join(webDir, 'index.html'))) throw new Error(`web export missing: ${webDir}`);
  const dataDir = mkdtempSync(join(tmpdir(), 'velmo-e2e-'));
  const port = await freePort();
  const args = ['--host', '127.0.0.1', '--port', String(port), '--data', dataDir, '--seed', 'demo'];
  args.push('--web', webDir, ...extraArgs);
  let child = await spawnServer(args);
  const stopChild = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      const exited = new Promise((ok) => child.once('exit', ok));
      child.kill('SIGTERM');
      await exited;
    }
  };
  return {
    baseUrl: `http://127.0.0.1:${port}`,
    dataDir,
    stop: async () => {
      await stopChild();
      rmSync(dataDir, { recursive: true, force: true });
    },
    restart: async (pause) => {
      await stopChild();
      await pause?.();
      child = await spawnServer(args);
    },
  };
}

async function spawnServer(args: string[]): Promise<ChildProcess> {
  const child = spawn(serverBinary, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  await waitForListening(child);
  return child;
}

function waitForListening(child: ChildProcess): Promise<void> {
  return new Promise((ok, fail) => {
    let out = '';
    let err = '';
    const timer = setTimeout(() => fail(new Error(`server did not start in time:\n${err}`)), 20_000);
    child.stderr!.on('data', (chunk) => {
      err += chunk;
      if (process.env.VELMO_E2E_SERVER_LOG) process.stderr.write(chunk);
    });
    child.stdout!.on('data', (chunk) => {
      out += chunk;
      if (out.includes('listening on ')) {
        clearTimeout(timer);
        ok();
      }
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      fail(new Error(`server exited with ${code}:\n${err}`));
    });
  });
}
