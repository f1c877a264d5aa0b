// The person's own profile page.
import { defineArea } from '../../../core/cabinet/areas';

export const profileArea = defineArea({
  name: 'profile',
  pages: [{ path: '/cabinet/profile/', title: 'Профиль', load: () => import('./ProfilePlaceholder') }],
  headerTitles: [['/cabinet/profile', 'Профиль']],
});
