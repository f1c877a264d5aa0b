// Service tickets. The list, the proposed queue and the history are one workspace page; a ticket has its own.
import { defineArea, pathStartsWith, withQuery, type Id } from '../../../core/cabinet/areas';
import { openCreateTicketDialog } from './form/createTicketDialogStore';
import { ticketsApi } from './ticketsApi';
import { ticketsSearch } from './ticketsSearch';

const ticketsWorkspace = 'tickets';
const loadWorkspace = () => import('./workspace/TicketsWorkspace');

export const ticketsArea = defineArea({
  name: 'tickets',
  pages: [
    { path: '/cabinet/tickets/', title: 'Заявки', instance: ticketsWorkspace, load: loadWorkspace },
    { path: '/cabinet/tickets/history/', title: 'Заявки', instance: ticketsWorkspace, load: loadWorkspace },
    { path: '/cabinet/tickets/proposed/', title: 'Заявки', instance: ticketsWorkspace, load: loadWorkspace },
    { path: '/cabinet/tickets/view/', title: 'Заявка', load: () => import('./details/TicketDetailsPage') },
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
  rights: [
    { prefix: '/cabinet/tickets', rights: ['tickets.list'], section: 'заявки' },
    {
      prefix: '/cabinet/tickets/proposed',
      rights: ['tickets.list', 'tickets.proposed.list'],
      section: 'предложенные заявки',
    },
  ],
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
    ticketEdit: (id: Id) => withQuery('/cabinet/tickets/view/', { id, edit: 1 }),
    ticketsHistory: () => '/cabinet/tickets/history/',
    ticketsProposed: () => '/cabinet/tickets/proposed/',
  },
});
