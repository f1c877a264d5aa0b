// The catalogue's rows and filters, and what the catalogue remembers for the life of the page.
import { countLabel, pluralForm } from '../../../core/ui/plural';
import { objectStatusCounts } from '../shared/liftValues';
import type { ObjectRecord } from '../shared/registry';
import { liftWords } from '../shared/words';

export type CatalogView = 'all' | 'working' | 'stopped';

export interface ObjectListRow {
  id: string;
  title: string;
  address: string;
  cover: string | null;
  working: number;
  total: number;
  stopped: number;
}

export function objectListRow(object: ObjectRecord): ObjectListRow {
  const counts = objectStatusCounts(object);
  return {
    id: String(object.id),
    title: object.title?.trim() || 'Без названия',
    address: object.address ?? '',
    cover: object.images?.[0] ?? null,
    ...counts,
  };
}

export function viewOf(value: string | null): CatalogView {
  return value === 'working' || value === 'stopped' ? value : 'all';
}

const isWorking = (row: ObjectListRow) => row.total > 0 && row.stopped === 0;
const hasStops = (row: ObjectListRow) => row.stopped > 0;

export function filterRows(
  rows: readonly ObjectListRow[],
  search: string,
  view: CatalogView,
): ObjectListRow[] {
  const needle = search.trim().toLocaleLowerCase('ru-RU');
  return rows.filter((row) => {
    if (view === 'stopped' && !hasStops(row)) return false;
    if (view === 'working' && !isWorking(row)) return false;
    if (!needle) return true;
    return (
      row.title.toLocaleLowerCase('ru-RU').includes(needle) ||
      row.address.toLocaleLowerCase('ru-RU').includes(needle)
    );
  });
}

export function viewCounts(rows: readonly ObjectListRow[]): { working: number; stopped: number } {
  return { working: rows.filter(isWorking).length, stopped: rows.filter(hasStops).length };
}

/** The lifts cell: the count and the status line under it. */
export function liftsCell(row: Pick<ObjectListRow, 'total' | 'stopped'>): { count: string; status: string } {
  if (row.total === 0) return { count: 'Лифтов нет', status: 'Лифтов нет' };
  const count = countLabel(row.total, liftWords);
  if (row.stopped === 0) return { count, status: 'Все в работе' };
  const verb = row.stopped === 1 ? 'Стоит' : 'Стоят';
  return { count, status: `${verb} ${row.stopped} ${pluralForm(row.stopped, liftWords)}` };
}

let lastListUrl = '/cabinet/objects/';
const scrollPositions = new Map<string, number>();

/** The catalogue address last shown: the object card's "Объекты" goes back to it. */
export function lastObjectsListUrl(): string {
  return lastListUrl;
}
export function rememberObjectsListUrl(url: string): void {
  lastListUrl = url;
}

export const scrollKey = (view: CatalogView, search: string) => `${view}:${search}`;
export const catalogScroll = {
  save: (key: string, y: number) => scrollPositions.set(key, y),
  read: (key: string) => scrollPositions.get(key),
};
