// Lift telemetry from the dispatch system, its connection, and the transfer of the park.
import { defineArea } from '../../../core/cabinet/areas';

export const connectArea = defineArea({
  name: 'connect',
  pages: [
    { path: '/cabinet/connect/', title: 'Телеметрия' },
    { path: '/cabinet/connect/transfer/', title: 'Импорт объектов и лифтов' },
  ],
  nav: [
    {
      group: null,
      order: 10,
      id: 'connect',
      label: 'Телеметрия',
      href: '/cabinet/connect',
      icon: 'connect',
      right: 'integrations.manage',
      isActive: (p) => p.startsWith('/cabinet/connect') && !p.startsWith('/cabinet/connect/transfer'),
    },
  ],
  rights: [
    {
      prefix: '/cabinet/connect/transfer',
      rights: ['integrations.manage', 'objects.create', 'objects.lift.create'],
      section: 'импорт объектов и лифтов',
    },
    { prefix: '/cabinet/connect', rights: ['integrations.manage'], section: 'телеметрию' },
  ],
});
