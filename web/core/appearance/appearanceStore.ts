// The look of the cabinet: theme, accent colour and background, kept in browser storage. "system"
// follows the system's dark mode and changes with it; changes made in another tab (storage events)
// and on window focus are picked up; a value the storage refuses stays in memory for the page.
import { localStore, type SafeStorage } from '../auth/browserStorage';
import { createStore } from '../store/createStore';

export type ThemeSetting = 'light' | 'dark' | 'system';
export type AccentColour = 'neutral' | 'violet' | 'blue' | 'green' | 'amber' | 'orange' | 'coral' | 'rose';
export type BackgroundStyle = 'plain' | 'gradient';

export const appearanceKeys = {
  theme: 'theme',
  accent: 'cabinet.appearance.accent',
  background: 'cabinet.appearance.background',
} as const;

export const themeOptions: readonly { value: ThemeSetting; label: string }[] = [
  { value: 'light', label: 'Светлая' },
  { value: 'dark', label: 'Темная' },
  { value: 'system', label: 'Как в системе' },
];

export const accentOptions: readonly { value: AccentColour; label: string }[] = [
  { value: 'neutral', label: 'Нейтральный' },
  { value: 'violet', label: 'Фиолетовый' },
  { value: 'blue', label: 'Синий' },
  { value: 'green', label: 'Зеленый' },
  { value: 'amber', label: 'Желтый' },
  { value: 'orange', label: 'Оранжевый' },
  { value: 'coral', label: 'Коралловый' },
  { value: 'rose', label: 'Розовый' },
];

export const backgroundOptions: readonly { value: BackgroundStyle; label: string }[] = [
  { value: 'plain', label: 'Однотонный' },
  { value: 'gradient', label: 'Градиент' },
];

export interface AppearanceState {
  theme: ThemeSetting;
  accent: AccentColour;
  background: BackgroundStyle;
  /** The system prefers dark colours (what "system" follows). */
  systemDark: boolean;
}

const defaults = { theme: 'dark', accent: 'neutral', background: 'plain' } as const;

function oneOf<T extends string>(value: string | null, options: readonly { value: T }[], fallback: T): T {
  return options.some((o) => o.value === value) ? (value as T) : fallback;
}

/** The stored choices; anything unknown or absent reads as the default. */
export function readAppearance(storage: SafeStorage): Omit<AppearanceState, 'systemDark'> {
  return {
    theme: oneOf(storage.get(appearanceKeys.theme), themeOptions, defaults.theme),
    accent: oneOf(storage.get(appearanceKeys.accent), accentOptions, defaults.accent),
    background: oneOf(storage.get(appearanceKeys.background), backgroundOptions, defaults.background),
  };
}

/** The colours in effect. */
export function resolvedTheme(state: Pick<AppearanceState, 'theme' | 'systemDark'>): 'light' | 'dark' {
  if (state.theme === 'system') return state.systemDark ? 'dark' : 'light';
  return state.theme;
}

/** Chat pages stay neutral and plain whatever was chosen. */
export function applyAppearance(
  state: AppearanceState,
  options: { plain?: boolean } = {},
  root: HTMLElement = document.documentElement,
): void {
  root.setAttribute('data-theme', resolvedTheme(state));
  root.setAttribute('data-accent', options.plain ? 'neutral' : state.accent);
  root.setAttribute('data-background', options.plain ? 'plain' : state.background);
}

function darkQuery(): MediaQueryList | null {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function'
    ? window.matchMedia('(prefers-color-scheme: dark)')
    : null;
}

export function createAppearanceStore(storage: SafeStorage = localStore) {
  // Choices the storage refused: they win over what it holds until the page closes.
  const unsaved: Partial<Record<keyof typeof appearanceKeys, string>> = {};
  const read = (): AppearanceState => {
    const stored = readAppearance(storage);
    return {
      theme: (unsaved.theme as ThemeSetting | undefined) ?? stored.theme,
      accent: (unsaved.accent as AccentColour | undefined) ?? stored.accent,
      background: (unsaved.background as BackgroundStyle | undefined) ?? stored.background,
      systemDark: darkQuery()?.matches ?? true,
    };
  };
  const store = createStore<AppearanceState>(read());

  function set<K extends keyof typeof appearanceKeys>(key: K, value: AppearanceState[K]) {
    if (storage.set(appearanceKeys[key], value)) delete unsaved[key];
    else unsaved[key] = value;
    store.setState(read());
  }

  const reread = () => {
    const next = read();
    const current = store.getState();
    if (
      next.theme !== current.theme ||
      next.accent !== current.accent ||
      next.background !== current.background ||
      next.systemDark !== current.systemDark
    )
      store.setState(next);
  };

  /** Follows the other tabs, the window's focus and the system's dark mode; returns the stop. */
  function follow(): () => void {
    const query = darkQuery();
    const onStorage = (event: StorageEvent) => {
      if (event.key === null || Object.values(appearanceKeys).includes(event.key as never)) reread();
    };
    window.addEventListener('storage', onStorage);
    window.addEventListener('focus', reread);
    query?.addEventListener('change', reread);
    return () => {
      window.removeEventListener('storage', onStorage);
      window.removeEventListener('focus', reread);
      query?.removeEventListener('change', reread);
    };
  }

  return {
    getState: store.getState,
    subscribe: store.subscribe,
    setTheme: (theme: ThemeSetting) => set('theme', theme),
    setAccent: (accent: AccentColour) => set('accent', accent),
    setBackground: (background: BackgroundStyle) => set('background', background),
    follow,
  };
}

export type AppearanceStore = ReturnType<typeof createAppearanceStore>;

export const appearanceStore: AppearanceStore = createAppearanceStore();
