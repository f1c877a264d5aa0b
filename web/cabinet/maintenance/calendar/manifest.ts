// The work calendar and the shifts.
import { defineArea, pathStartsWith, withQuery, type Id } from '../../../core/cabinet/areas';

export const calendarArea = defineArea({
  name: 'calendar',
  pages: [
    { path: '/cabinet/calendar/', title: 'График' },
    { path: '/cabinet/calendar/shift/', title: 'Смена' },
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
  routes: {
    calendar: () => '/cabinet/calendar/',
    shift: (id: Id, date?: string | null) => withQuery('/cabinet/calendar/shift/', { id, date }),
    shiftEdit: (edit: Id, date?: string | null) => withQuery('/cabinet/calendar/', { edit, date }),
  },
});
