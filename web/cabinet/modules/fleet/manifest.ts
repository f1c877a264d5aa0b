// The fleet and the live route of a technician.
import { defineArea, pathStartsWith } from '../../../core/cabinet/areas';

export const fleetArea = defineArea({
  name: 'fleet',
  pages: [{ path: '/cabinet/fleet/', title: 'Автопарк' }],
  nav: [
    {
      group: 'Управление',
      order: 30,
      id: 'fleet',
      label: 'Автопарк',
      href: '/cabinet/fleet',
      icon: 'car',
      right: 'fleet.view',
      isActive: pathStartsWith('/cabinet/fleet'),
    },
  ],
  rights: [{ prefix: '/cabinet/fleet', rights: ['fleet.view'], section: 'автопарк' }],
  routes: {
    fleet: () => '/cabinet/fleet/',
  },
});
