// Where the page runs: in a browser or inside the desktop program, which puts its bridge object on
// the window before any page script. The answer is always asked afresh, never kept.
import { useEffect, useState } from 'react';

/** True inside the desktop shell. */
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
