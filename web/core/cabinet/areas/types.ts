// What an area of the cabinet declares about itself. Core reads these declarations through the
// registry and imports no area: the app hands the composed list (web/cabinet/sections.ts) to it.
import type { ComponentType } from 'react';
import type { RightKey } from '../access/rightsVocabulary';
import type { RouteRight } from '../access/routeRights';
import type { HeaderTitle } from '../navigation/headerTitles';
import type { NavGroupTitle, NavItem } from '../navigation/navSections';

export type PageModule = { default: ComponentType };

export interface AreaPage {
  /** The address: a folder under "/cabinet/" ending in "/". It is listed here and nowhere else. */
  path: string;
  /** The page's name; a page without `load` shows it as a placeholder. */
  title: string;
  /** Loads the page's module on first use, as its own chunk. Left out while the page is not built. */
  load?: () => Promise<PageModule>;
  /** Addresses that name the same instance keep one page while the tab moves between them. */
  instance?: string;
}

/** A sidebar item and where it sits: its group, and its place in the group (smaller first). */
export interface AreaNavEntry extends NavItem {
  group: NavGroupTitle;
  order: number;
}

/** One thing the cabinet's search found: a label, a detail line and the address it opens. */
export interface SearchHit {
  id: string;
  label: string;
  detail?: string;
  href: string;
}

/** Finds the hits for a query (trimmed, lower case, never empty). */
export type SearchFinder = (query: string) => readonly SearchHit[];

/**
 * A group of the cabinet's search that an area feeds ("Объекты", "Заявки"). `prepare` runs the first
 * time the search opens for an account and its rights; it may load what the group searches.
 */
export interface AreaSearchProvider {
  /** Unique among the providers. */
  id: string;
  /** The group's title in the search. */
  group: string;
  /** Place among the groups (smaller first). */
  order: number;
  /** The group is searched only with this right. */
  right?: RightKey;
  /** Most hits shown. */
  limit: number;
  prepare(): SearchFinder | Promise<SearchFinder>;
  /** Shown while `prepare` runs, and when it fails (with a retry). */
  loadingText?: string;
  failedText?: string;
}

/**
 * An action an area offers everywhere in the cabinet (the sidebar's quick button and a shortcut in
 * the search), such as creating a ticket. `run` opens a dialog; without it `href` opens in a tab.
 */
export interface AreaQuickAction {
  id: string;
  label: string;
  right?: RightKey;
  href: string;
  run?: () => void;
}

/** Builders of the addresses of an area's pages, for links from other pages. */
export type AreaRoutes = Readonly<Record<string, (...args: never[]) => string>>;

export interface AreaManifest {
  /** Unique among the areas. */
  name: string;
  pages: readonly AreaPage[];
  nav?: readonly AreaNavEntry[];
  /** The rights the area's addresses need, by path prefix. */
  rights?: readonly RouteRight[];
  /** Header titles of the area's pages that have no sidebar item of their own, by path prefix. */
  headerTitles?: readonly HeaderTitle[];
  /** The area's groups of named Service API calls, by group name ("objectsApi"). */
  api?: Readonly<Record<string, object>>;
  routes?: AreaRoutes;
  /** Groups the area adds to the cabinet's search. */
  search?: readonly AreaSearchProvider[];
  /** Actions the frame offers on every page. */
  quickActions?: readonly AreaQuickAction[];
}

/** Keeps the literal types of a manifest (its link builders above all) while checking its shape. */
export function defineArea<const M extends AreaManifest>(manifest: M): M {
  return manifest;
}
