// The cabinet's start page.
import { defineArea } from '../../../core/cabinet/areas';

export const homeArea = defineArea({
  name: 'home',
  pages: [{ path: '/cabinet/', title: 'Главная', load: () => import('./HomePage') }],
});
