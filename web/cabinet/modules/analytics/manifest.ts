// The company's analytics.
import { defineArea, pathStartsWith } from '../../../core/cabinet/areas';

export const analyticsArea = defineArea({
  name: 'analytics',
  pages: [{ path: '/cabinet/analytics/', title: 'Аналитика' }],
  nav: [
    {
      group: 'Работа',
      order: 100,
      id: 'analytics',
      label: 'Аналитика',
      href: '/cabinet/analytics',
      icon: 'chart',
      right: 'metrics.summary.view',
      isActive: pathStartsWith('/cabinet/analytics'),
    },
  ],
  rights: [{ prefix: '/cabinet/analytics', rights: ['metrics.summary.view'], section: 'аналитику' }],
});
