// The person's sessions, privacy and security settings.
import { defineArea } from '../../../core/cabinet/areas';

export const securityArea = defineArea({
  name: 'security',
  pages: [
    { path: '/cabinet/privacy/', title: 'Приватность' },
    { path: '/cabinet/sessions/', title: 'Устройства' },
  ],
  headerTitles: [
    ['/cabinet/privacy', 'Приватность'],
    ['/cabinet/sessions', 'Устройства'],
  ],
});
