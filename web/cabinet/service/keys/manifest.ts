// The register of keys to machine rooms and their hand-overs.
import { defineArea, pathStartsWith, withQuery, type Id } from '../../../core/cabinet/areas';

export const keysArea = defineArea({
  name: 'keys',
  pages: [
    { path: '/cabinet/keys/', title: 'Ключи и доступ' },
    { path: '/cabinet/keys/view/', title: 'Запись о выдаче ключей' },
  ],
  nav: [
    {
      group: 'Работа',
      order: 40,
      id: 'keys',
      label: 'Ключи и доступ',
      href: '/cabinet/keys',
      icon: 'key-alt',
      right: 'keys.view',
      isActive: pathStartsWith('/cabinet/keys'),
    },
  ],
  rights: [{ prefix: '/cabinet/keys', rights: ['keys.view'], section: 'ключи и доступ' }],
  routes: {
    keyEntry: (id: Id, objectId?: Id | null, date?: string | null) =>
      withQuery('/cabinet/keys/view/', { id, objectId, date }),
  },
});
