import { afterEach, describe, expect, it, vi } from 'vitest';
import { newRequestKey } from './requestKey';

const realCrypto = globalThis.crypto;
const v4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe('newRequestKey', () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ['with randomUUID', realCrypto],
    // Outside secure contexts the browser has getRandomValues but no randomUUID.
    [
      'with getRandomValues only',
      { getRandomValues: (bytes: Uint8Array) => realCrypto.getRandomValues(bytes) },
    ],
  ])('makes distinct version 4 UUIDs %s', (_, crypto) => {
    vi.stubGlobal('crypto', crypto);
    const keys = Array.from({ length: 200 }, newRequestKey);
    for (const key of keys) expect(key).toMatch(v4);
    expect(new Set(keys).size).toBe(keys.length);
  });
});
