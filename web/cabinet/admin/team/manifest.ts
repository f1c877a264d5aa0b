// The team and the roles with their rights.
import { defineArea, pathStartsWith, withQuery, type Id } from '../../../core/cabinet/areas';

export const teamArea = defineArea({
  name: 'team',
  pages: [
    { path: '/cabinet/team/', title: 'Команда' },
    { path: '/cabinet/team/view/', title: 'Сотрудник' },
    { path: '/cabinet/company/roles/', title: 'Роли и доступ' },
  ],
  nav: [
    {
      group: 'Управление',
      order: 20,
      id: 'team',
      label: 'Команда',
      href: '/cabinet/team',
      icon: 'users',
      isActive: pathStartsWith('/cabinet/team'),
    },
    {
      group: 'Управление',
      order: 40,
      id: 'roles',
      label: 'Роли и доступ',
      href: '/cabinet/company/roles',
      icon: 'shield',
      right: 'roles.manage',
      isActive: pathStartsWith('/cabinet/company/roles'),
    },
  ],
  rights: [{ prefix: '/cabinet/company/roles', rights: ['roles.manage'], section: 'роли и доступ' }],
  routes: {
    team: () => '/cabinet/team/',
    teamMember: (id: Id) => withQuery('/cabinet/team/view/', { id }),
  },
});
