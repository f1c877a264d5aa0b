// Counters beside sidebar items, by item id (the "Команда" item shows pending join requests).
import { createStore } from '../../store/createStore';

export const navCounters = createStore<{ byItem: Record<string, number> }>({ byItem: {} });

export function setNavCounter(itemId: string, count: number): void {
  navCounters.setState(({ byItem }) => ({ byItem: { ...byItem, [itemId]: count } }));
}
