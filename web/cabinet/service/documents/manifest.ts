// The documents hub.
import { defineArea, pathStartsWith } from '../../../core/cabinet/areas';

export const documentsArea = defineArea({
  name: 'documents',
  pages: [{ path: '/cabinet/documents/', title: 'Документы' }],
  nav: [
    {
      group: 'Работа',
      order: 80,
      id: 'documents',
      label: 'Документы',
      href: '/cabinet/documents',
      icon: 'file-text',
      right: 'documents.read',
      isActive: pathStartsWith('/cabinet/documents'),
    },
  ],
  rights: [{ prefix: '/cabinet/documents', rights: ['documents.read'], section: 'документы' }],
});
