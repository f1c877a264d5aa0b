// The maintenance journal and the history of works.
import { defineArea } from '../../../core/cabinet/areas';

export const maintenanceJournalArea = defineArea({
  name: 'maintenance-journal',
  pages: [
    { path: '/cabinet/maintenance/', title: 'Журнал ТО' },
    { path: '/cabinet/maintenance/journal/', title: 'Журнал ТО' },
    { path: '/cabinet/maintenance/view/', title: 'Запись журнала ТО' },
    { path: '/cabinet/maintenance/history/', title: 'История ТО' },
  ],
  rights: [{ prefix: '/cabinet/maintenance', rights: ['maintenance.view'], section: 'журнал ТО' }],
  headerTitles: [['/cabinet/maintenance', 'Журнал ТО']],
  routes: {
    maintenance: () => '/cabinet/maintenance/',
    maintenanceJournal: () => '/cabinet/maintenance/journal/',
  },
});
