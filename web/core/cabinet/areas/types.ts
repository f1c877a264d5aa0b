// What an area of the cabinet declares about itself. Core reads these declarations through the
// registry and imports no area: the app hands the composed list (web/cabinet/sections.ts) to it.
import type { ComponentType } from 'react';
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
}

/** Keeps the literal types of a manifest (its link builders above all) while checking its shape. */
export function defineArea<const M extends AreaManifest>(manifest: M): M {
  return manifest;
}
