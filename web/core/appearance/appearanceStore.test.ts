import { describe, expect, it } from 'vitest';
import type { SafeStorage } from '../auth/browserStorage';
import { applyAppearance, createAppearanceStore, readAppearance } from './appearanceStore';

function memoryStorage(refuse = false): SafeStorage & { data: Map<string, string> } {
  const data = new Map<string, string>();
  return {
    data,
    get: (key) => data.get(key) ?? null,
    set: (key, value) => {
      if (refuse) return false;
      data.set(key, value);
      return true;
    },
    remove: (key) => void data.delete(key),
    readJson: () => undefined,
  };
}

describe('appearance', () => {
  it('reads the stored choices, unknown values as the defaults', () => {
    const storage = memoryStorage();
    expect(readAppearance(storage)).toEqual({ theme: 'dark', accent: 'neutral', background: 'plain' });
    storage.data.set('theme', 'light');
    storage.data.set('cabinet.appearance.accent', 'purple');
    storage.data.set('cabinet.appearance.background', 'gradient');
    expect(readAppearance(storage)).toEqual({ theme: 'light', accent: 'neutral', background: 'gradient' });
  });

  it('keeps a choice the storage refuses for the page', () => {
    const storage = memoryStorage(true);
    const store = createAppearanceStore(storage);
    store.setAccent('rose');
    store.setTheme('light');
    expect(store.getState()).toMatchObject({ accent: 'rose', theme: 'light' });
    expect(storage.data.size).toBe(0);
  });

  it('follows another tab through storage events', () => {
    const storage = memoryStorage();
    const store = createAppearanceStore(storage);
    const stop = store.follow();
    storage.data.set('cabinet.appearance.accent', 'green');
    window.dispatchEvent(new StorageEvent('storage', { key: 'cabinet.appearance.accent' }));
    expect(store.getState().accent).toBe('green');
    stop();
  });

  it('keeps chat pages neutral and plain', () => {
    const root = document.createElement('div');
    applyAppearance(
      { theme: 'light', accent: 'coral', background: 'gradient', systemDark: true },
      { plain: true },
      root,
    );
    expect([root.dataset.theme, root.dataset.accent, root.dataset.background]).toEqual([
      'light',
      'neutral',
      'plain',
    ]);
    applyAppearance({ theme: 'system', accent: 'coral', background: 'gradient', systemDark: true }, {}, root);
    expect([root.dataset.theme, root.dataset.accent, root.dataset.background]).toEqual([
      'dark',
      'coral',
      'gradient',
    ]);
  });
});
