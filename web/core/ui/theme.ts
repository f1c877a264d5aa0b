// The colour theme lives in one attribute on <html>; without it the page follows the system.

export type ThemeChoice = 'light' | 'dark' | 'system';

export function applyTheme(choice: ThemeChoice, root: HTMLElement = document.documentElement): void {
  if (choice === 'system') root.removeAttribute('data-theme');
  else root.setAttribute('data-theme', choice);
}

/** The theme in effect: the chosen one, else the system's preference. */
export function effectiveTheme(root: HTMLElement = document.documentElement): 'light' | 'dark' {
  const chosen = root.getAttribute('data-theme');
  if (chosen === 'light' || chosen === 'dark') return chosen;
  return typeof window.matchMedia === 'function' && window.matchMedia('(prefers-color-scheme: dark)').matches
    ? 'dark'
    : 'light';
}
