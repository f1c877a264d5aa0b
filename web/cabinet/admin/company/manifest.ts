// The company: its details, districts and dispatch room.
import { defineArea } from '../../../core/cabinet/areas';

export const companyArea = defineArea({
  name: 'company',
  pages: [
    { path: '/cabinet/company/', title: 'Компания' },
    { path: '/cabinet/company/districts/', title: 'Районы' },
    { path: '/cabinet/company/dispatcher/', title: 'Диспетчерская' },
  ],
  nav: [
    {
      group: 'Управление',
      order: 10,
      id: 'company',
      label: 'Компания',
      href: '/cabinet/company',
      icon: 'briefcase',
      right: 'org.manage',
      isActive: (p) => p === '/cabinet/company',
    },
  ],
  rights: [{ prefix: '/cabinet/company', rights: ['org.manage'], section: 'обзор компании' }],
  headerTitles: [['/cabinet/company/districts', 'Районы']],
});
