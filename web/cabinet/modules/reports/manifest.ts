// Ticket reports for management companies.
import { defineArea, pathStartsWith, withQuery, type Id } from '../../../core/cabinet/areas';

export const reportsArea = defineArea({
  name: 'reports',
  pages: [
    { path: '/cabinet/reports/', title: 'Отчеты' },
    { path: '/cabinet/reports/view/', title: 'Отчет' },
  ],
  nav: [
    {
      group: 'Работа',
      order: 90,
      id: 'reports',
      label: 'Отчеты',
      href: '/cabinet/reports',
      icon: 'notes',
      right: 'reports.create',
      isActive: pathStartsWith('/cabinet/reports'),
    },
  ],
  rights: [{ prefix: '/cabinet/reports', rights: ['reports.create'], section: 'отчеты' }],
  routes: {
    reports: () => '/cabinet/reports/',
    report: (id: Id) => withQuery('/cabinet/reports/view/', { id }),
  },
});
