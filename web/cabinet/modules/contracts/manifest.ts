// Contracts with customers and the monthly acts.
import { defineArea, pathStartsWith, withQuery, type Id } from '../../../core/cabinet/areas';

export const contractsArea = defineArea({
  name: 'contracts',
  pages: [
    { path: '/cabinet/contracts/', title: 'Договоры и акты' },
    { path: '/cabinet/contracts/view/', title: 'Договор' },
  ],
  nav: [
    {
      group: 'Работа',
      order: 70,
      id: 'contracts',
      label: 'Договоры',
      href: '/cabinet/contracts',
      icon: 'file-text',
      right: 'contracts.view',
      isActive: pathStartsWith('/cabinet/contracts'),
    },
  ],
  rights: [{ prefix: '/cabinet/contracts', rights: ['contracts.view'], section: 'договоры' }],
  routes: {
    contracts: () => '/cabinet/contracts/',
    contract: (id: Id) => withQuery('/cabinet/contracts/view/', { id }),
  },
});
