// The work calendar and the shifts.
import { defineArea, pathStartsWith, withQuery, type Id } from '../../../core/cabinet/areas';
import { shiftsApi } from './shiftsApi';

export const calendarArea = defineArea({
  name: 'calendar',
  pages: [
    { path: '/cabinet/calendar/', title: 'График', load: () => import('./ShiftCalendarPage') },
    { path: '/cabinet/calendar/shift/', title: 'Смена', load: () => import('./ShiftViewPage') },
  ],
  nav: [
    {
      group: 'Работа',
      order: 50,
      id: 'calendar',
      label: 'График',
      href: '/cabinet/calendar',
      icon: 'calendar',
      right: 'shifts.view',
      isActive: pathStartsWith('/cabinet/calendar'),
    },
  ],
  rights: [{ prefix: '/cabinet/calendar', rights: ['shifts.view'], section: 'график смен' }],
  api: { shiftsApi },
  routes: {
    calendar: () => '/cabinet/calendar/',
    shift: (id: Id, date?: string | null) => withQuery('/cabinet/calendar/shift/', { id, date }),
    shiftEdit: (edit: Id, date?: string | null) => withQuery('/cabinet/calendar/', { edit, date }),
  },
});
