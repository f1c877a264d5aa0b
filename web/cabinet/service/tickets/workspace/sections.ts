// The workspace's three list sections: their addresses, titles and headings.
import type { Section } from './listModel';

export const sectionPaths: Record<Section, string> = {
  active: '/cabinet/tickets/',
  proposed: '/cabinet/tickets/proposed/',
  history: '/cabinet/tickets/history/',
};

export const sectionTitles: Record<Section, string> = {
  active: 'Заявки — Кабинет',
  proposed: 'Предложенные заявки — Кабинет',
  history: 'История заявок — Кабинет',
};

export const sectionHeadings: Record<Section, string> = {
  active: 'Заявки',
  proposed: 'Предложенные заявки',
  history: 'История заявок',
};

export const detailsTitle = 'Детали заявки — Кабинет';

export function sectionOf(pathname: string): Section {
  const path = pathname.endsWith('/') ? pathname : `${pathname}/`;
  if (path.startsWith(sectionPaths.proposed)) return 'proposed';
  if (path.startsWith(sectionPaths.history)) return 'history';
  return 'active';
}

/** The section's address with a ticket's details beside it. */
export const detailsPath = (section: Section, id: string) =>
  `${sectionPaths[section]}?id=${encodeURIComponent(id)}`;
