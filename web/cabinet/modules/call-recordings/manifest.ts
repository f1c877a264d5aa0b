// Recordings of calls.
import { defineArea, pathStartsWith } from '../../../core/cabinet/areas';

export const callRecordingsArea = defineArea({
  name: 'call-recordings',
  pages: [{ path: '/cabinet/call-recordings/', title: 'Записи звонков' }],
  nav: [
    {
      group: 'Управление',
      order: 50,
      id: 'call-recordings',
      label: 'Записи звонков',
      href: '/cabinet/call-recordings',
      icon: 'headphone',
      right: 'calls.list',
      isActive: pathStartsWith('/cabinet/call-recordings'),
    },
  ],
  rights: [{ prefix: '/cabinet/call-recordings', rights: ['calls.list'], section: 'записи звонков' }],
});
