// The technicians' workspace "Осмотры и ТО" and its maintenance records.
import { defineArea, pathStartsWith, withQuery, withSection, type Id } from '../../../core/cabinet/areas';

export const worksArea = defineArea({
  name: 'works',
  pages: [
    { path: '/cabinet/work/', title: 'Осмотры и ТО', load: () => import('./WorkHubPage') },
    {
      path: '/cabinet/work/maintenance/view/',
      title: 'Запись ТО',
      load: () => import('./MaintenanceRecordPage'),
    },
  ],
  nav: [
    {
      group: 'Работа',
      order: 30,
      id: 'work',
      label: 'Осмотры и ТО',
      href: '/cabinet/work',
      icon: 'wrench',
      right: 'maintenance.view',
      isActive: (p) =>
        pathStartsWith('/cabinet/work')(p) ||
        (p.startsWith('/cabinet/maintenance/plan') && !p.startsWith('/cabinet/maintenance/plan/archive')),
    },
  ],
  rights: [{ prefix: '/cabinet/work', rights: ['maintenance.view'], section: '«Осмотры и ТО»' }],
  routes: {
    work: (section?: string | null) => withSection('/cabinet/work/', section),
    maintenanceRecord: (id: Id, liftId?: Id | null, date?: string | null, returnTo?: string | null) =>
      withQuery('/cabinet/work/maintenance/view/', { id, liftId, date, returnTo }),
  },
});
