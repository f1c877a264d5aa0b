import { describe, expect, it } from 'vitest';
import { cabinetAreas } from '../app/cabinetAreas';
import { findRoute, pageRoutesOf, routeFile, sitePageRoutes } from './paths';
import { pageModulesOf } from './pages';
import { rootRedirectHtml } from './rootRedirect';

const pageRoutes = pageRoutesOf(cabinetAreas.paths);

describe('route table', () => {
  it.each([
    ['/cabinet/', 'cabinet/index.html'],
    ['/404.html', '404.html'],
    ['/server-error/', 'server-error/index.html'],
    ['/', 'index.html'],
  ])('%s is written to %s', (path, file) => {
    expect(routeFile(path)).toBe(file);
  });

  it.each([
    ['/cabinet', '/cabinet/'],
    ['/cabinet/', '/cabinet/'],
    ['/cabinet/admin/qr-codes', '/cabinet/admin/qr-codes/'],
    ['/404.html', '/404.html'],
    ['/legal/privacy', undefined],
  ])('%s is found as %s', (pathname, route) => {
    expect(findRoute(pageRoutes, pathname)?.path).toBe(route);
  });

  it('has a page module for every address and no module without an address', () => {
    const modules = pageModulesOf(cabinetAreas.paths);
    expect(Object.keys(modules).sort()).toEqual(pageRoutes.map((r) => r.path).sort());
  });

  it('gives every page of the areas a page folder, and keeps the other pages apart', () => {
    const files = new Set(pageRoutes.map((route) => routeFile(route.path)));
    for (const page of cabinetAreas.pages) expect(files).toContain(routeFile(page.path));
    expect(files.size).toBe(cabinetAreas.pages.length + sitePageRoutes.length);
  });

  it('root page redirects to the cabinet three ways', () => {
    const html = rootRedirectHtml();
    expect(html).toMatch(/<meta charset="utf-8">/);
    expect(html).toContain('content="0;url=/cabinet/"');
    expect(html).toContain('<title>Velmo</title>');
    expect(html).toContain('location.replace("/cabinet/")');
  });
});
