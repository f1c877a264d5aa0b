import { describe, expect, it } from 'vitest';
import { savedText, warnLabel } from './alerts/alertRules';
import { createNotificationFeed } from './center/notificationFeed';
import { badgeText, bellLabel, relativeTime } from './center/relativeTime';
import { notificationsOf, type AppNotification } from './notificationsApi';
import { readPreferences } from './preferences/preferenceTypes';

const note = (id: string, isRead: boolean, createdAt = '2026-12-16T09:00:00.000Z'): AppNotification => ({
  id,
  title: `t${id}`,
  createdAt,
  isRead,
});

describe('the bell', () => {
  it.each([
    [0, '', 'Уведомления'],
    [3, '3', 'Уведомления, непрочитанных: 3'],
    [99, '99', 'Уведомления, непрочитанных: 99'],
    [100, '99+', 'Уведомления, непрочитанных: 100'],
  ])('%i unread: badge %j', (unread, badge, label) => {
    expect(badgeText(unread)).toBe(badge);
    expect(bellLabel(unread)).toBe(label);
  });
});

describe('relative time', () => {
  const now = Date.parse('2026-12-16T12:00:00.000Z');
  it.each([
    ['2026-12-16T11:59:30.000Z', 'только что'],
    ['2026-12-16T11:15:00.000Z', '45 мин назад'],
    ['2026-12-16T02:00:00.000Z', '10 ч назад'],
    ['2026-12-10T12:00:00.000Z', '6 дн назад'],
  ])('%s reads %s', (at, text) => {
    expect(relativeTime(at, now)).toBe(text);
  });

  it('a week and older reads as the date', () => {
    expect(relativeTime('2026-12-01T12:00:00.000Z', now)).toMatch(/^01\.12\.2026$/);
  });
});

describe('the feed', () => {
  function feedWith(
    lists: AppNotification[][],
    remove: (id: string) => Promise<unknown> = async () => undefined,
  ) {
    const arrived: string[] = [];
    let call = 0;
    const feed = createNotificationFeed(
      {
        list: async () => lists[Math.min(call++, lists.length - 1)],
        read: async () => undefined,
        readAll: async () => undefined,
        remove,
      },
      (id) => arrived.push(id),
    );
    return { feed, arrived };
  }

  it('sounds nothing on the first load; then the smallest new unread id, never a read one', async () => {
    const { feed, arrived } = feedWith([
      [note('5', false)],
      [note('5', false), note('9', false), note('7', false), note('1', true)],
      [note('5', false), note('9', false), note('7', false), note('1', true)],
    ]);
    await feed.load();
    expect(arrived).toEqual([]);
    await feed.load();
    expect(arrived).toEqual(['7']);
    await feed.load();
    expect(arrived).toEqual(['7']);
  });

  it('sorts newest first', async () => {
    const { feed } = feedWith([
      [note('a', false, '2026-12-01T00:00:00Z'), note('b', false, '2026-12-02T00:00:00Z')],
    ]);
    await feed.load();
    expect(feed.state.getState().items.map((n) => n.id)).toEqual(['b', 'a']);
  });

  it('deleting the read ones keeps the one that failed and reports the failure', async () => {
    const { feed } = feedWith([[note('1', true), note('2', true), note('3', false)]], async (id) => {
      if (id === '2') throw new Error('refused');
    });
    await feed.load();
    expect(await feed.removeRead()).toBe(false);
    const state = feed.state.getState();
    expect(state.items.map((n) => n.id)).toEqual(['2', '3']);
    expect(state.actionFailed).toBe(true);
  });

  it('a failed read leaves the list as it was', async () => {
    const feed = createNotificationFeed(
      {
        list: async () => [note('1', false)],
        read: () => Promise.reject(new Error('no')),
        readAll: async () => undefined,
        remove: async () => undefined,
      },
      () => undefined,
    );
    await feed.load();
    await feed.read('1');
    expect(feed.state.getState().items[0].isRead).toBe(false);
    expect(feed.state.getState().actionFailed).toBe(true);
  });

  it('reads both answer shapes', () => {
    const raw = { id: 12, title: 'Заявка', createdAt: 'x', isRead: false };
    expect(notificationsOf([raw])[0].id).toBe('12');
    expect(notificationsOf({ notifications: [raw], unreadCount: 1 })).toHaveLength(1);
    expect(notificationsOf(null)).toEqual([]);
  });
});

describe('settings texts', () => {
  it.each([
    [15, 'за 15 мин'],
    [60, 'за 1 час'],
    [120, 'за 2 ч'],
    [240, 'за 4 ч'],
  ])('warning %i minutes reads %s', (minutes, text) => {
    expect(warnLabel(minutes)).toBe(text);
  });

  it.each([
    ['proactive_alerts_enabled', 'false', 'Оповещения выключены'],
    ['proactive_alerts_enabled', '', 'Оповещения включены'],
    ['alert_roles', 'dispatcher', 'Получатели сохранены'],
    ['alert_roles', '', 'Получатели по праву назначения заявок'],
  ] as const)('saving %s = %j confirms %s', (key, value, text) => {
    expect(savedText(key, value)).toBe(text);
  });

  it('a preference the server leaves out counts as on; only false is off', () => {
    const prefs = readPreferences({ chatEnabled: false, reactionsEnabled: 'no' });
    expect(prefs.chatEnabled).toBe(false);
    expect(prefs.reactionsEnabled).toBe(true);
    expect(prefs.ticketNewEnabled).toBe(true);
  });
});
