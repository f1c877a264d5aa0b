import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { account, loadClient, resetBrowser, storeAccounts } from '../../test/clientHarness';
import { isProductionOrigin } from './apiUrl';

beforeEach(resetBrowser);
afterEach(() => {
  vi.unstubAllEnvs();
  resetBrowser();
});

async function urlsWithOrigin(origin: string) {
  vi.stubEnv('VITE_API_ORIGIN', origin);
  const client = await loadClient();
  const urls = await import('./apiUrl');
  return { ...client, ...urls };
}

describe('apiUrl', () => {
  it.each([
    ['', '/users/me', '/api/v1/users/me'],
    ['', 'users/me', '/api/v1/users/me'],
    ['https://api.example.ru/', '/users/me', 'https://api.example.ru/api/v1/users/me'],
    ['https://api.example.ru//', 'files/x', 'https://api.example.ru/api/v1/files/x'],
  ])('origin %j, path %j → %s', async (origin, path, url) => {
    const { apiUrl } = await urlsWithOrigin(origin);
    expect(apiUrl(path)).toBe(url);
  });
});

describe('fileUrl', () => {
  const token = 'tok/+=en';
  const enc = encodeURIComponent(token);
  const api = 'https://api.example.ru';

  it.each([
    ['nothing for empty input', '', undefined],
    ['a URL of another host as is', 'https://cdn.example.com/a.png', 'https://cdn.example.com/a.png'],
    [
      'a files URL of the API with the token added',
      `${api}/api/v1/files/a.png`,
      `${api}/api/v1/files/a.png?token=${enc}`,
    ],
    [
      'a files URL with a query gets "&"',
      `${api}/api/v1/files/a.png?w=64`,
      `${api}/api/v1/files/a.png?w=64&token=${enc}`,
    ],
    [
      'a files URL that has a token as is',
      `${api}/api/v1/files/a.png?token=x`,
      `${api}/api/v1/files/a.png?token=x`,
    ],
    [
      'a files URL of another host without our token',
      'https://evil.example.com/api/v1/files/a.png',
      'https://evil.example.com/api/v1/files/a.png',
    ],
    [
      'a files path with the origin and token',
      '/api/v1/files/a/b.pdf',
      `${api}/api/v1/files/a/b.pdf?token=${enc}`,
    ],
    ['a files path that has a token', '/api/v1/files/a.pdf?token=x', `${api}/api/v1/files/a.pdf?token=x`],
    ['a plain key', 'abc/def.png', `${api}/api/v1/files/abc/def.png?token=${enc}`],
    ['a key with a leading "/"', '/abc/def.png', `${api}/api/v1/files/abc/def.png?token=${enc}`],
    [
      'a key whose characters would change the URL',
      'a?b#c.png',
      `${api}/api/v1/files/a%3Fb%23c.png?token=${enc}`,
    ],
  ])('gives %s', async (_case, reference, expected) => {
    storeAccounts([{ ...account('u1', 'c1'), accessToken: token }]);
    const { fileUrl } = await urlsWithOrigin(`${api}/`);
    expect(fileUrl(reference)).toBe(expected);
  });

  it('adds no token without a signed-in user, and uses the page origin when the setting is empty', async () => {
    const { fileUrl } = await urlsWithOrigin('');
    expect(fileUrl('abc/def.png')).toBe('/api/v1/files/abc/def.png');
    expect(fileUrl(`${window.location.origin}/api/v1/files/x`)).toBe(
      `${window.location.origin}/api/v1/files/x`,
    );
  });
});

describe('isProductionApi', () => {
  const production = 'https://api.velmo.ru';
  it.each([
    ['', '', true],
    [production, '', true],
    [production, 'staging', false],
    ['', 'staging', false],
    ['http://127.0.0.1:8787', '', false],
  ])('origin %j with preview target %j → %s', (apiOrigin, previewTarget, expected) => {
    expect(isProductionOrigin({ apiOrigin, productionApiOrigin: production, previewTarget })).toBe(expected);
  });
});
