import { expect, test } from './harness/fixtures';
import { startStaticServer } from './harness/staticServer';
import { webExport } from './harness/localServer';

// The local Service API as a browser meets it: same-origin calls, the live socket with its bearer
// subprotocol, and cross-origin calls with a preflight from a page on another loopback port.

// The pages are status pages: the cabinet would send a visitor without an account to sign-in.
test('a page of the export signs in, calls the API and holds the live socket', async ({ page }) => {
  await page.goto('/404/');
  const result = await page.evaluate(async () => {
    const login = await fetch('/api/v1/auth/login', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ login: 'dispatcher@demo.velmo.test', password: 'velmo-demo' }),
    });
    const session = await login.json();
    const me = await fetch('/api/v1/users/me', {
      headers: { Authorization: `Bearer ${session.access_token}` },
    }).then((r) => r.json());
    const live = await new Promise<{ protocol: string; pong: unknown }>((resolve, reject) => {
      const url = `${location.origin.replace(/^http/, 'ws')}/ws`;
      const socket = new WebSocket(url, ['bearer', session.access_token]);
      socket.onopen = () => socket.send(JSON.stringify({ event: 'ping', payload: { id: 1 } }));
      socket.onmessage = (message) => {
        resolve({ protocol: socket.protocol, pong: JSON.parse(String(message.data)) });
        socket.close();
      };
      socket.onerror = () => reject(new Error('socket failed'));
    });
    const refused = await new Promise<string>((resolve) => {
      const socket = new WebSocket(`${location.origin.replace(/^http/, 'ws')}/ws`, ['bearer', 'wrong']);
      socket.onopen = () => resolve('opened');
      socket.onerror = () => resolve('refused');
    });
    return { status: login.status, company: session.company, scope: session.scope, me, live, refused };
  });
  expect(result.status).toBe(200);
  expect(result.company).toBe('demo');
  expect(result.scope).toBe('company');
  expect(result.me.name).toBe('Марина Ковалева');
  expect(result.live.protocol).toBe('bearer');
  expect(result.live.pong).toEqual({ event: 'pong', payload: { id: 1 } });
  expect(result.refused).toBe('refused');
});

test('a page on another loopback origin calls the API across origins', async ({ page, server }) => {
  const other = await startStaticServer(webExport);
  try {
    await page.goto(`${other.baseUrl}/404/`);
    const result = await page.evaluate(async (api) => {
      const login = await fetch(`${api}/api/v1/auth/login`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ login: 'mechanic1@demo.velmo.test', password: 'velmo-demo' }),
      }).then((r) => r.json());
      const form = new FormData();
      form.append('context', 'ticket');
      form.append('file', new Blob(['0123456789'], { type: 'text/plain' }), 'note.txt');
      // Authorization and Idempotency-Key make these requests preflighted.
      const upload = await fetch(`${api}/api/v1/upload`, {
        method: 'POST',
        headers: { Authorization: `Bearer ${login.access_token}`, 'Idempotency-Key': crypto.randomUUID() },
        body: form,
      }).then((r) => r.json());
      const part = await fetch(`${api}${upload.url}`, {
        headers: { Authorization: `Bearer ${login.access_token}`, Range: 'bytes=2-5' },
      });
      const expired = await fetch(`${api}/api/v1/users/me`, { headers: { Authorization: 'Bearer expired' } });
      return {
        status: part.status,
        range: part.headers.get('Content-Range'),
        body: await part.text(),
        expired: expired.status,
        code: (await expired.json()).code,
      };
    }, server.baseUrl);
    expect(result).toEqual({
      status: 206,
      range: 'bytes 2-5/10',
      body: '2345',
      expired: 401,
      code: 'auth/unauthorized',
    });
  } finally {
    await other.stop();
  }
});
