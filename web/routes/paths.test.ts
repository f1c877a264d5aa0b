import { describe, expect, it } from 'vitest';
import { sectionPages } from '../core/cabinet/workspace/sectionPages';
import { cabinetPagePaths, findRoute, pageRoutes, routeFile } from './paths';
import { pageModules } from './pages';
import { rootRedirectHtml } from './rootRedirect';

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
    ['/404.html', '/404.html'],
    ['/legal/privacy', undefined],
  ])('%s is found as %s', (pathname, route) => {
    expect(findRoute(pathname)?.path).toBe(route);
  });

  it('has a page module for every address and no module without an address', () => {
    expect(Object.keys(pageModules).sort()).toEqual(pageRoutes.map((r) => r.path).sort());
  });

  it('gives every cabinet address a page folder and a page inside the workspace', () => {
    expect(sectionPages.map((p) => p.path).sort()).toEqual([...cabinetPagePaths].sort());
    for (const path of cabinetPagePaths) expect(findRoute(path)?.path).toBe(path);
  });

  it('root page redirects to the cabinet three ways', () => {
    const html = rootRedirectHtml();
    expect(html).toMatch(/<meta charset="utf-8">/);
    expect(html).toContain('content="0;url=/cabinet/"');
    expect(html).toContain('<title>Velmo</title>');
    expect(html).toContain('location.replace("/cabinet/")');
  });
});
