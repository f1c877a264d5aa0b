// The monthly periodic inspections.
import { defineArea, withQuery, type Id } from '../../../core/cabinet/areas';

export const inspectionsArea = defineArea({
  name: 'inspections',
  pages: [
    { path: '/cabinet/work/inspections/', title: 'Осмотры' },
    { path: '/cabinet/work/inspections/view/', title: 'Запись осмотра' },
  ],
  rights: [{ prefix: '/cabinet/work/inspections', rights: ['inspection.view'], section: 'осмотры' }],
  routes: {
    inspectionEntry: (id: Id) => withQuery('/cabinet/work/inspections/view/', { id }),
  },
});
