// Same-site links to the cabinet open in the workspace instead of loading a page.
import { isCabinetPath } from '../navigation/cabinetPath';

/** Marks the sidebar: its links return to their tab as it was. */
export const sidebarAttribute = 'data-cabinet-sidebar';

export interface TakenLink {
  address: string;
  fromSidebar: boolean;
}

/** The cabinet address a click should open in the workspace, or null when the browser should handle it. */
export function linkToTakeOver(event: MouseEvent, page: Location = window.location): TakenLink | null {
  if (event.defaultPrevented || event.button !== 0) return null;
  if (event.metaKey || event.ctrlKey || event.shiftKey || event.altKey) return null;
  const target = event.target;
  if (!(target instanceof Element)) return null;
  const anchor = target.closest('a[href]');
  if (!(anchor instanceof HTMLAnchorElement)) return null;
  if (anchor.hasAttribute('download')) return null;
  const frame = anchor.getAttribute('target');
  if (frame && frame !== '_self') return null;
  let url: URL;
  try {
    url = new URL(anchor.href, page.href);
  } catch {
    return null;
  }
  // Origins of custom schemes (the desktop shell's) compare as "null", so scheme and host are compared.
  if (url.protocol !== page.protocol || url.host !== page.host || !isCabinetPath(url.pathname)) return null;
  return {
    address: `${url.pathname}${url.search}${url.hash}`,
    fromSidebar: anchor.closest(`[${sidebarAttribute}]`) !== null,
  };
}
