// The cabinet's own pages, which belong to no area: the home page and the company set-up.
import { defineArea } from './types';

export const coreArea = defineArea({
  name: 'core',
  pages: [
    { path: '/cabinet/', title: 'Главная' },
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
