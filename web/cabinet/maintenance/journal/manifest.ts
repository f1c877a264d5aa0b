// The maintenance journal and the history of works.
import { defineArea } from '../../../core/cabinet/areas';

export const maintenanceJournalArea = defineArea({
  name: 'maintenance-journal',
  pages: [
    { path: '/cabinet/maintenance/', title: 'Журнал ТО', load: () => import('./MaintenanceJournalPage') },
    {
      path: '/cabinet/maintenance/journal/',
      title: 'Журнал ТО',
      load: () => import('./MaintenanceJournalPage'),
    },
    {
      path: '/cabinet/maintenance/view/',
      title: 'Запись журнала ТО',
      load: () => import('./MaintenanceViewPage'),
    },
    {
      path: '/cabinet/maintenance/history/',
      title: 'История ТО',
      load: () => import('./MaintenanceHistoryPage'),
    },
    // The planners' list of due works is the same list in its work mode; the works area's rights
    // (the /cabinet/work prefix) apply to it.
    {
      path: '/cabinet/work/maintenance/',
      title: 'Работы ТО по лифтам',
      load: () => import('./MaintenanceJournalPage'),
    },
  ],
  rights: [{ prefix: '/cabinet/maintenance', rights: ['maintenance.view'], section: 'журнал ТО' }],
  headerTitles: [['/cabinet/maintenance', 'Журнал ТО']],
  routes: {
    maintenance: () => '/cabinet/maintenance/',
    maintenanceJournal: () => '/cabinet/maintenance/journal/',
  },
});
