// The company: its details, districts, dispatch room and notification rules.
import { defineArea } from '../../../core/cabinet/areas';

export const companyArea = defineArea({
  name: 'company',
  pages: [
    { path: '/cabinet/company/', title: 'Компания' },
    { path: '/cabinet/company/districts/', title: 'Районы' },
    { path: '/cabinet/company/dispatcher/', title: 'Диспетчерская' },
    { path: '/cabinet/settings/notifications/', title: 'Правила оповещений' },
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
  rights: [
    { prefix: '/cabinet/company', rights: ['org.manage'], section: 'обзор компании' },
    { prefix: '/cabinet/settings/notifications', rights: ['org.manage'], section: 'правила оповещений' },
  ],
  headerTitles: [['/cabinet/company/districts', 'Районы']],
});
