// Service tickets. The list, history, proposed tickets and a ticket are one workspace page.
import { defineArea, pathStartsWith, withQuery, type Id } from '../../../core/cabinet/areas';
import { openCreateTicketDialog } from './form/createTicketDialogStore';
import { ticketsApi } from './ticketsApi';
import { ticketsSearch } from './ticketsSearch';

const ticketsWorkspace = 'tickets';

export const ticketsArea = defineArea({
  name: 'tickets',
  pages: [
    {
      path: '/cabinet/tickets/',
      title: 'Заявки',
      // Its own page until the workspace of list, history and ticket is built.
      load: () => import('./TicketsPage'),
    },
    { path: '/cabinet/tickets/history/', title: 'Заявки', instance: ticketsWorkspace },
    { path: '/cabinet/tickets/proposed/', title: 'Заявки', instance: ticketsWorkspace },
    { path: '/cabinet/tickets/view/', title: 'Заявки', instance: ticketsWorkspace },
    {
      path: '/cabinet/tickets/create/',
      title: 'Новая заявка',
      load: () => import('./form/CreateTicketPage'),
    },
  ],
  nav: [
    {
      group: 'Работа',
      order: 20,
      id: 'tickets',
      label: 'Заявки',
      href: '/cabinet/tickets',
      icon: 'article',
      right: 'tickets.list',
      isActive: pathStartsWith('/cabinet/tickets'),
    },
  ],
  rights: [{ prefix: '/cabinet/tickets', rights: ['tickets.list'], section: 'заявки' }],
  search: [ticketsSearch],
  quickActions: [
    {
      id: 'ticket-create',
      label: 'Создать заявку',
      right: 'tickets.create',
      href: '/cabinet/tickets/create/',
      run: openCreateTicketDialog,
    },
  ],
  api: { ticketsApi },
  routes: {
    tickets: () => '/cabinet/tickets/',
    ticketCreate: () => '/cabinet/tickets/create/',
    ticket: (id: Id) => withQuery('/cabinet/tickets/view/', { id }),
  },
});
