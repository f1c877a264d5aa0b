import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SessionRecord } from '../auth/sessionTypes';
import { browserSwitchKey } from './browserSwitch';
import { incomingCallTitle, startIncomingCallAlert } from './callAlerts';
import { pushRecordsKey, unsubscribeSignedOut } from './webPush';

const record = (id: string, token: string, refresh: string | null): SessionRecord => ({
  id,
  accessToken: token,
  refreshToken: refresh,
  user: { id: id.split(':')[0] },
  company: 'demo',
  scope: null,
});

describe('signing out drops the push subscription', () => {
  const calls: { url: string; method: string; auth: string | null; body: unknown }[] = [];

  beforeEach(() => {
    calls.length = 0;
    localStorage.clear();
  });
  afterEach(() => vi.unstubAllGlobals());

  function answer(respond: (url: string, auth: string | null) => Response) {
    vi.stubGlobal(
      'fetch',
      vi.fn(async (url: string, init: RequestInit) => {
        const auth = (init.headers as Record<string, string>).Authorization ?? null;
        calls.push({ url, method: init.method ?? 'GET', auth, body: JSON.parse(String(init.body)) });
        return respond(url, auth);
      }),
    );
  }

  it('with the account’s own token, renewed once after a 401; other accounts keep theirs', async () => {
    localStorage.setItem(
      pushRecordsKey,
      JSON.stringify({
        '1:demo': { endpoint: 'https://push.example/a', at: 1 },
        '2:demo': { endpoint: 'e2', at: 1 },
      }),
    );
    answer((url, auth) => {
      if (url.endsWith('/auth/refresh')) return Response.json({ access_token: 'fresh' });
      return new Response(null, { status: auth === 'Bearer old' ? 401 : 204 });
    });
    await unsubscribeSignedOut([record('1:demo', 'old', 'r1')], false);
    expect(calls.map((c) => [c.method, c.url.replace(/^.*\/api\/v1/, ''), c.auth])).toEqual([
      ['DELETE', '/users/me/web-push-subscription', 'Bearer old'],
      ['POST', '/auth/refresh', null],
      ['DELETE', '/users/me/web-push-subscription', 'Bearer fresh'],
    ]);
    expect(calls[0].body).toEqual({ endpoint: 'https://push.example/a' });
    expect(JSON.parse(localStorage.getItem(pushRecordsKey)!)).toEqual({
      '2:demo': { endpoint: 'e2', at: 1 },
    });
  });

  it('an account without a recorded subscription sends nothing', async () => {
    answer(() => new Response(null, { status: 204 }));
    await unsubscribeSignedOut([record('3:demo', 't', null)], false);
    expect(calls).toEqual([]);
  });
});

describe('an incoming call', () => {
  const shown: { title: string; options: NotificationOptions; closed: boolean }[] = [];

  beforeEach(() => {
    vi.useFakeTimers();
    shown.length = 0;
    localStorage.clear();
    document.title = 'Чат — Кабинет';
    class FakeNotification {
      static permission = 'granted';
      onclick: (() => void) | null = null;
      private entry: (typeof shown)[number];
      constructor(title: string, options: NotificationOptions) {
        this.entry = { title, options, closed: false };
        shown.push(this.entry);
      }
      close() {
        this.entry.closed = true;
      }
    }
    vi.stubGlobal('Notification', FakeNotification);
    vi.spyOn(document, 'hasFocus').mockReturnValue(false);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it('blinks the title and shows a silent notice until it stops ringing', () => {
    const stop = startIncomingCallAlert({ id: 'call-1', callerName: '  ' });
    vi.advanceTimersByTime(1000);
    expect(document.title).toBe(incomingCallTitle);
    vi.advanceTimersByTime(1000);
    expect(document.title).toBe('Чат — Кабинет');
    vi.advanceTimersByTime(1000);
    expect(shown).toEqual([
      {
        title: 'Входящий звонок',
        options: expect.objectContaining({ body: 'Неизвестный абонент', tag: 'velmo-call', silent: true }),
        closed: false,
      },
    ]);
    stop();
    expect(document.title).toBe('Чат — Кабинет');
    expect(shown[0].closed).toBe(true);
  });

  it('shows no notice with the switch off', () => {
    localStorage.setItem(browserSwitchKey, '0');
    startIncomingCallAlert({ id: 'call-2', callerName: 'Марина Ковалева' })();
    expect(shown).toEqual([]);
  });
});
