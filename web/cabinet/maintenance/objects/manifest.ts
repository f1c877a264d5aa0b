// Objects (buildings) and their lifts, and the administration and import of objects.
import { defineArea, pathStartsWith, withQuery, type Id } from '../../../core/cabinet/areas';
import { objectsSearch } from './objectsSearch';

export const objectsArea = defineArea({
  name: 'objects',
  pages: [
    { path: '/cabinet/objects/', title: 'Объекты', load: () => import('./ObjectsCatalogPage') },
    { path: '/cabinet/objects/view/', title: 'Объект', load: () => import('./ObjectCardPage') },
    { path: '/cabinet/objects/lifts/', title: 'Лифты объекта', load: () => import('./ObjectLiftsPage') },
    { path: '/cabinet/objects/lift/', title: 'Лифт', load: () => import('./LiftCardPage') },
    { path: '/cabinet/objects/constructor/', title: 'Конструктор объекта' },
    { path: '/cabinet/admin/', title: 'Администрирование' },
    { path: '/cabinet/admin/objects/', title: 'Администрирование объектов' },
    { path: '/cabinet/admin/objects/import/', title: 'Импорт объектов и лифтов' },
  ],
  nav: [
    {
      group: 'Работа',
      order: 10,
      id: 'objects',
      label: 'Объекты',
      href: '/cabinet/objects',
      icon: 'building',
      right: 'objects.list',
      isActive: pathStartsWith('/cabinet/objects'),
    },
    {
      group: 'Управление',
      order: 60,
      id: 'admin',
      label: 'Администрирование',
      href: '/cabinet/admin',
      icon: 'lock',
      right: 'objects.create',
      isActive: pathStartsWith('/cabinet/admin', '/cabinet/connect/transfer'),
    },
  ],
  rights: [
    { prefix: '/cabinet/objects', rights: ['objects.list'], section: 'объекты' },
    { prefix: '/cabinet/admin', rights: ['objects.create'], section: 'администрирование' },
  ],
  search: [objectsSearch],
  routes: {
    objects: () => '/cabinet/objects/',
    object: (id: Id) => withQuery('/cabinet/objects/view/', { id }),
    objectLifts: (id: Id) => withQuery('/cabinet/objects/lifts/', { id }),
    objectLift: (id: Id, liftId?: Id | null) => withQuery('/cabinet/objects/lift/', { id, liftId }),
    objectConstructor: (id: Id) => withQuery('/cabinet/objects/constructor/', { id }),
  },
});
