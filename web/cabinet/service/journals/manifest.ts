// The statutory journals: inspections, tickets and key hand-overs, and how they are kept.
import { defineArea, pathStartsWith, withQuery } from '../../../core/cabinet/areas';

export const journalsArea = defineArea({
  name: 'journals',
  pages: [
    { path: '/cabinet/journals/', title: 'Журналы' },
    { path: '/cabinet/journals/inspections/view/', title: 'Запись журнала осмотров' },
    { path: '/cabinet/journals/tickets/', title: 'Журналы заявок' },
    { path: '/cabinet/journals/keys/', title: 'Журнал выдачи ключей' },
    { path: '/cabinet/journals/keys/view/', title: 'Запись журнала выдачи ключей' },
  ],
  nav: [
    {
      group: 'Работа',
      order: 60,
      id: 'journals',
      label: 'Журналы',
      href: '/cabinet/journals',
      icon: 'journal',
      isActive: pathStartsWith('/cabinet/journals', '/cabinet/maintenance'),
    },
  ],
  rights: [
    {
      prefix: '/cabinet/journals/inspections/view',
      rights: ['inspection.view'],
      section: 'журнал осмотров',
    },
    { prefix: '/cabinet/journals/tickets', rights: ['tickets.list'], section: 'журналы заявок' },
    { prefix: '/cabinet/journals/keys', rights: ['keys.view'], section: 'журнал выдачи ключей' },
  ],
  routes: {
    journals: () => '/cabinet/journals/',
    inspectionJournal: () => '/cabinet/journals/inspections/',
    ticketJournals: (kind?: string | null) => withQuery('/cabinet/journals/tickets/', { kind }),
    keyJournal: () => '/cabinet/journals/keys/',
  },
});
