// The company messenger.
import { defineArea, pathStartsWith, withQuery, type Id } from '../../../core/cabinet/areas';

export const chatArea = defineArea({
  name: 'chat',
  pages: [
    { path: '/cabinet/chat/', title: 'Мессенджер' },
    { path: '/cabinet/chat/view/', title: 'Мессенджер' },
  ],
  nav: [
    {
      group: 'Связь',
      order: 10,
      id: 'chat',
      label: 'Мессенджер',
      href: '/cabinet/chat',
      icon: 'message',
      isActive: pathStartsWith('/cabinet/chat'),
    },
  ],
  routes: {
    chats: () => '/cabinet/chat/',
    chat: (id: Id, msg?: Id | null) => withQuery('/cabinet/chat/view/', { id, msg }),
  },
});
