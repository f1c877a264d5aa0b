import { afterEach, describe, expect, it, vi } from 'vitest';
import { entryKeys, newRequestKey } from './requestKey';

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

describe('entryKeys', () => {
  it('keeps an entry its key while its content stays, and renews it when the content changes', () => {
    const keyOf = entryKeys();
    const day = (start: string) => ({ userId: '7', start });
    const first = keyOf('2026-03-05', day('08:00'));
    const other = keyOf('2026-03-06', day('08:00'));
    expect(other).not.toBe(first);
    // A repeat after a lost answer: the same content, the same key.
    expect(keyOf('2026-03-05', day('08:00'))).toBe(first);
    // Changed content is a new submission; going back to content already sent repeats it.
    const changed = keyOf('2026-03-05', day('20:00'));
    expect(changed).not.toBe(first);
    expect(keyOf('2026-03-05', day('08:00'))).toBe(first);
    expect(keyOf('2026-03-06', day('08:00'))).toBe(other);
  });
});
