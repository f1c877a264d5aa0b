import { describe, expect, it } from 'vitest';
import { safeNextPath } from './safeNextPath';

const next = (target: string) => `?next=${encodeURIComponent(target)}`;

describe('safeNextPath', () => {
  it.each([
    ['no next', '', false, '/cabinet/'],
    ['no next, staff', '', true, '/staff/'],
    [
      'a cabinet page with its query and fragment',
      next('/cabinet/tickets/?status=open#top'),
      false,
      '/cabinet/tickets/?status=open#top',
    ],
    ['a staff page for staff', next('/staff/companies/'), true, '/staff/companies/'],
    ['another host', next('https://evil.example/'), false, '/cabinet/'],
    ['a protocol-relative host', next('//evil.example/'), false, '/cabinet/'],
    ['a slash and a backslash', next('/\\evil.example/'), false, '/cabinet/'],
    ['two slashes once decoded', next('/%2F/evil.example/'), false, '/cabinet/'],
    ['a backslash once decoded', next('/%5Cevil.example'), false, '/cabinet/'],
    ['a tab once decoded', next('/%09/evil.example'), false, '/cabinet/'],
    ['a space', next('/cabinet/a b'), false, '/cabinet/'],
    ['a relative path', next('cabinet/'), false, '/cabinet/'],
    ['a script address', next('javascript:alert(1)'), false, '/cabinet/'],
    ['broken percent-encoding', '?next=/cabinet/%E0%A4%A', false, '/cabinet/'],
    ['the sign-in page', next('/login/?next=/cabinet/'), false, '/cabinet/'],
    ['the sign-in page without its slash', next('/login'), false, '/cabinet/'],
    ['the English sign-in page', next('/en/login/'), false, '/cabinet/'],
    ['an auth page', next('/auth/yandex'), false, '/cabinet/'],
    ['a dot path into the sign-in page', next('/cabinet/../login/'), false, '/cabinet/'],
    ['a staff page for a company user', next('/staff/companies/'), false, '/cabinet/'],
    ['a company page for staff', next('/cabinet/tickets/'), true, '/staff/'],
    ['a page that only begins like /staff', next('/staffing/'), false, '/staffing/'],
    ['a cabinet target with add=1', next('/cabinet/tickets/?add=1'), false, '/cabinet/tickets/'],
    [
      'a cabinet target with add among others',
      next('/cabinet/tickets/?add=1&status=open'),
      false,
      '/cabinet/tickets/?status=open',
    ],
    ['add kept outside the cabinet', next('/objects/?add=1'), false, '/objects/?add=1'],
  ])('%s', (_case, search, staff, expected) => {
    expect(safeNextPath(search, staff)).toBe(expected);
  });
});
