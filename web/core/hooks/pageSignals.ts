// What the page knows about its surroundings, as values views re-render on: the viewport, whether the
// page is visible, whether the browser is online, and whether it runs inside the desktop shell.
import { useEffect, useState, useSyncExternalStore } from 'react';

function subscribeMedia(query: string) {
  return (onChange: () => void) => {
    const list = window.matchMedia?.(query);
    if (!list) return () => {};
    list.addEventListener('change', onChange);
    return () => list.removeEventListener('change', onChange);
  };
}

export function useMediaQuery(query: string): boolean {
  return useSyncExternalStore(
    subscribeMedia(query),
    () => window.matchMedia?.(query).matches ?? false,
    () => false,
  );
}

function subscribeVisibility(onChange: () => void) {
  document.addEventListener('visibilitychange', onChange);
  return () => document.removeEventListener('visibilitychange', onChange);
}

export function usePageVisible(): boolean {
  return useSyncExternalStore(
    subscribeVisibility,
    () => document.visibilityState !== 'hidden',
    () => true,
  );
}

function subscribeOnline(onChange: () => void) {
  window.addEventListener('online', onChange);
  window.addEventListener('offline', onChange);
  return () => {
    window.removeEventListener('online', onChange);
    window.removeEventListener('offline', onChange);
  };
}

export function useOnline(): boolean {
  return useSyncExternalStore(
    subscribeOnline,
    () => navigator.onLine !== false,
    () => true,
  );
}

/** True inside the desktop shell, which puts its bridge object on the window. */
export function isDesktopShell(): boolean {
  return typeof window !== 'undefined' && ('__SHELL_INTERNALS__' in window || '__SHELL__' in window);
}

/**
 * `isDesktopShell`, evaluated once after mounting: the first render always shows the browser
 * variant, so the markup does not depend on where it is rendered first.
 */
export function useDesktopShell(): boolean {
  const [desktop, setDesktop] = useState(false);
  // eslint-disable-next-line react-hooks/set-state-in-effect -- deliberately one render late, see above
  useEffect(() => setDesktop(isDesktopShell()), []);
  return desktop;
}
