// The cabinet's own pages, which belong to no area: the company set-up. The home page's address is
// the home area's; core keeps its sidebar item and route, which every cabinet has.
import { defineArea } from './types';

export const coreArea = defineArea({
  name: 'core',
  pages: [
    {
      path: '/cabinet/onboarding/',
      title: 'Настройка компании',
      load: () => import('../onboarding/OnboardingPage'),
    },
  ],
  nav: [
    {
      group: null,
      order: 0,
      id: 'home',
      label: 'Главная',
      href: '/cabinet',
      icon: 'home',
      isActive: (p) => p === '/cabinet',
    },
  ],
  headerTitles: [['/cabinet/onboarding', 'Настройка компании']],
  routes: {
    home: () => '/cabinet/',
  },
});
