// The monthly periodic inspections: the work list, the record and the inspections journal.
import { defineArea, withQuery, type Id } from '../../../core/cabinet/areas';

export const inspectionsArea = defineArea({
  name: 'inspections',
  pages: [
    {
      path: '/cabinet/work/inspections/',
      title: 'Осмотры',
      load: () => import('./InspectionsPage'),
    },
    {
      path: '/cabinet/work/inspections/view/',
      title: 'Запись осмотра',
      load: () => import('./InspectionViewPage'),
    },
    {
      path: '/cabinet/journals/inspections/',
      title: 'Журнал осмотров',
      load: () => import('./InspectionsPage'),
    },
  ],
  rights: [
    { prefix: '/cabinet/work/inspections', rights: ['inspection.view'], section: 'осмотры' },
    { prefix: '/cabinet/journals/inspections', rights: ['inspection.view'], section: 'журнал осмотров' },
  ],
  routes: {
    inspectionEntry: (id: Id) => withQuery('/cabinet/work/inspections/view/', { id }),
  },
});
