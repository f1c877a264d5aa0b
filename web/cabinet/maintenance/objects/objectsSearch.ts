// The objects' group of the cabinet's search: at most five objects whose title or address holds the
// query, loaded once per account and rights state.
import type { AreaSearchProvider } from '../../../core/cabinet/areas';
import { withQuery } from '../../../core/cabinet/areas';
import { objectsApi } from './objectsApi';

export const objectsSearch: AreaSearchProvider = {
  id: 'objects',
  group: 'Объекты',
  order: 20,
  right: 'objects.list',
  limit: 5,
  loadingText: 'Загрузка объектов…',
  failedText: 'Не удалось загрузить объекты. ',
  async prepare() {
    const rows = await objectsApi.list();
    return (query) =>
      rows
        .filter((row) => `${row.title ?? ''}\n${row.address ?? ''}`.toLowerCase().includes(query))
        .map((row) => ({
          id: `object:${row.id}`,
          label: row.title || 'Без названия',
          detail: `${row.liftsCount ?? 0} лифт.`,
          href: withQuery('/cabinet/objects/view/', { id: row.id }),
        }));
  },
};
