import { describe, expect, it } from 'vitest';
import { storedReference } from './storedReference';

describe('the stored reference of an upload', () => {
  const origin = 'https://api.example.test';
  it.each([
    ['fileKey first', { fileKey: 'a/1.jpg', key: 'b', url: '/api/v1/files/c' }, 'a/1.jpg'],
    ['then key', { fileKey: '', key: 'b/2.jpg', url: '/api/v1/files/c' }, 'b/2.jpg'],
    ['then an own file path', { url: '/api/v1/files/c/3.jpg' }, '/api/v1/files/c/3.jpg'],
    [
      'an own absolute file URL as its path',
      { url: `${origin}/api/v1/files/d.pdf?x=1` },
      '/api/v1/files/d.pdf',
    ],
    ['another host', { url: 'https://evil.test/api/v1/files/d.pdf' }, null],
    ['another scheme', { url: 'javascript:alert(1)//api/v1/files/' }, null],
    ['a data URL', { url: 'data:image/png;base64,AAAA' }, null],
    ['an own URL outside the files', { url: `${origin}/api/v1/users/me` }, null],
    ['a relative path elsewhere', { url: '/other/files/x' }, null],
    ['a path climbing out of the files', { url: '/api/v1/files/../users/me' }, null],
    ['a protocol-relative URL', { url: '//evil.test/api/v1/files/x' }, null],
    ['nothing', {}, null],
  ])('%s', (_name, answer, expected) => {
    expect(storedReference(answer, origin)).toBe(expected);
  });
});
