// The cabinet's service worker: chat banners from Web Push and opening the chat from a banner. It
// answers no page requests, so the cabinet itself is never served from a cache.
/* global self, URL, URLSearchParams */
'use strict';

const cabinetPrefix = '/cabinet';
const chatViewPath = '/cabinet/chat/view/';

self.addEventListener('install', () => {
  self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

function cabinetWindows() {
  return self.clients.matchAll({ type: 'window', includeUncontrolled: true }).then((list) =>
    list.filter((client) => {
      try {
        const url = new URL(client.url);
        return url.origin === self.location.origin && url.pathname.startsWith(cabinetPrefix);
      } catch {
        return false;
      }
    }),
  );
}

function showsChat(client, chatId) {
  try {
    const url = new URL(client.url);
    return url.pathname === chatViewPath && url.searchParams.get('id') === chatId;
  } catch {
    return false;
  }
}

function readPush(event) {
  if (!event.data) return null;
  try {
    const data = event.data.json();
    if (!data || data.type !== 'chat_message' || data.chat_id === undefined || data.chat_id === null)
      return null;
    return data;
  } catch {
    return null;
  }
}

async function showChatBanner(data) {
  const chatId = String(data.chat_id);
  const windows = await cabinetWindows();
  if (windows.some((client) => client.focused)) return;
  if (windows.some((client) => client.visibilityState === 'visible' && showsChat(client, chatId))) return;
  if (typeof data.unread === 'number' && self.navigator.setAppBadge) {
    try {
      if (data.unread > 0) await self.navigator.setAppBadge(data.unread);
      else await self.navigator.clearAppBadge();
    } catch {
      // the badge is a nicety
    }
  }
  await self.registration.showNotification(
    typeof data.title === 'string' && data.title ? data.title : 'Velmo Chat',
    {
      body: typeof data.body === 'string' ? data.body : '',
      icon: typeof data.icon === 'string' && data.icon ? data.icon : '/push/chat-icon-192.png',
      badge: '/push/chat-badge-64.png',
      tag: chatId,
      renotify: true,
      // An open cabinet window plays its own sound.
      silent: windows.length > 0,
      timestamp: typeof data.sent_at === 'number' ? data.sent_at : Date.now(),
      data: {
        chatId,
        messageId: data.message_id === undefined ? null : String(data.message_id),
        account: data.account_id === undefined || data.account_id === null ? null : String(data.account_id),
        company: data.company === undefined || data.company === null ? null : String(data.company),
      },
    },
  );
}

self.addEventListener('push', (event) => {
  const data = readPush(event);
  if (!data) return;
  event.waitUntil(showChatBanner(data));
});

async function openChat(data) {
  const windows = await cabinetWindows();
  const target =
    windows.find((client) => showsChat(client, data.chatId)) ||
    windows.find((client) => client.focused) ||
    windows.find((client) => client.visibilityState === 'visible') ||
    windows[0];
  if (target) {
    target.postMessage({ type: 'velmo-push-open', ...data });
    await target.focus();
    return;
  }
  const query = new URLSearchParams({ id: data.chatId });
  if (data.account) query.set('account', data.account);
  if (data.company) query.set('company', data.company);
  await self.clients.openWindow(`${chatViewPath}?${query.toString()}`);
}

self.addEventListener('notificationclick', (event) => {
  const data = event.notification.data || {};
  event.notification.close();
  if (!data.chatId) return;
  event.waitUntil(openChat(data));
});
