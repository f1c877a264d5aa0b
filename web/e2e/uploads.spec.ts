import type { Page } from '@playwright/test';
import { buildProbe } from './harness/probeBuild';
import { expect, test } from './harness/fixtures';
import { startLossyProxy, type LossyProxy } from './harness/lossyProxy';
import { startLocalServer, type RunningServer } from './harness/localServer';

// Uploads of the real client modules (the upload probe page) to a local Service API of their own.
const demoLogin = 'admin@demo.velmo.test';
const demoPassword = 'velmo-demo';
const MiB = 1024 * 1024;
const size = 20 * MiB;

async function signIn(page: Page, baseUrl: string) {
  await page.goto(`${baseUrl}/`);
  await expect(page.locator('body[data-ready="1"]')).toBeAttached();
  await page.evaluate(() => localStorage.setItem('velmo-chat-parts', '1'));
  const status = await page.evaluate(
    ([login, password]) => window.velmoUploads.sessionStore.login(login, password),
    [demoLogin, demoPassword],
  );
  expect(status).toBe('ok');
}

function upload(page: Page, name: string) {
  return page.evaluate(
    ([bytes, fileName]) => window.velmoUploads.upload('resumable', bytes, fileName, 'video/mp4'),
    [size, name] as const,
  );
}

async function expectStoredIntact(page: Page, key: string | undefined) {
  expect(key).toBeTruthy();
  const download = await page.evaluate(([k, bytes]) => window.velmoUploads.download(k, bytes), [
    key!,
    size,
  ] as const);
  expect(download).toEqual({ status: 200, contentType: 'video/mp4', size, firstDifference: -1 });
}

const count = (lines: string[], pattern: RegExp) => lines.filter((l) => pattern.test(l)).length;

test.describe('uploads against the local Service API', () => {
  let probe: Awaited<ReturnType<typeof buildProbe>>;
  test.beforeAll(async () => {
    test.setTimeout(120_000);
    probe = await buildProbe('uploadProbe');
  });
  test.afterAll(() => probe?.remove());

  test.describe('with resumable uploads', () => {
    let server: RunningServer;
    let proxy: LossyProxy;
    test.beforeAll(async () => {
      server = await startLocalServer([], probe.dir);
      let dropped = false;
      // The first answer to part 2 is lost after the server has stored the part.
      proxy = await startLossyProxy(server.baseUrl, (method, path) => {
        if (dropped || method !== 'PUT' || !/\/parts\/2$/.test(path)) return false;
        dropped = true;
        return true;
      });
    });
    test.afterAll(async () => {
      await proxy?.stop();
      await server?.stop();
    });

    test('a 20 MiB file survives a lost part answer and comes back byte for byte', async ({ page }) => {
      test.setTimeout(60_000);
      await signIn(page, proxy.baseUrl);

      const run = await upload(page, 'Обход лифтов.mp4');

      expect(run.error).toBeUndefined();
      expect(proxy.dropped).toEqual([
        expect.stringMatching(/^PUT \/api\/v1\/upload\/resumable\/[^/]+\/parts\/2$/),
      ]);
      expect(count(proxy.seen, /^POST \/api\/v1\/upload\/resumable\/init$/)).toBe(1);
      expect(count(proxy.seen, /\/parts\/1$/)).toBe(1);
      expect(count(proxy.seen, /\/parts\/2$/)).toBe(2);
      expect(count(proxy.seen, /\/parts\/3$/)).toBe(1);
      expect(count(proxy.seen, /^POST \/api\/v1\/upload$/)).toBe(0);
      const sent = run.progress.map(([bytes]) => bytes);
      expect(sent.every((v, i) => v <= size && (i === 0 || v >= sent[i - 1]))).toBe(true);
      expect(run.progress.at(-1)).toEqual([size, size]);
      await expectStoredIntact(page, run.key);
    });
  });

  test.describe('with resumable uploads turned off', () => {
    let server: RunningServer;
    test.beforeAll(async () => {
      server = await startLocalServer(['--no-resumable-uploads'], probe.dir);
    });
    test.afterAll(async () => server?.stop());

    test('the file goes the plain way after a 501, and so does every later one', async ({ page }) => {
      test.setTimeout(60_000);
      const calls: string[] = [];
      page.on('response', (response) => {
        const url = new URL(response.url());
        if (url.pathname.startsWith('/api/v1/upload')) calls.push(`${url.pathname} ${response.status()}`);
      });
      await signIn(page, server.baseUrl);

      const first = await upload(page, 'first.mp4');
      expect(first.error).toBeUndefined();
      await expectStoredIntact(page, first.key);
      const second = await upload(page, 'second.mp4');
      expect(second.error).toBeUndefined();
      expect(second.key).not.toBe(first.key);

      expect(calls).toEqual([
        '/api/v1/upload/resumable/init 501',
        '/api/v1/upload 201',
        '/api/v1/upload 201',
      ]);
    });
  });
});
