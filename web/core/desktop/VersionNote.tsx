// "Версия 1.0.4" under the profile's sign-out action, only inside the desktop program.
import { useEffect, useState } from 'react';
import { loadShellBridge } from './bridge';
import { isDesktopShell } from './shell';

export function VersionNote({ className }: { className?: string }) {
  const [version, setVersion] = useState<string | null>(null);

  useEffect(() => {
    if (!isDesktopShell()) return;
    let mounted = true;
    loadShellBridge()
      .then((bridge) => bridge.appVersion())
      .then(
        (answer) => {
          if (mounted && typeof answer === 'string' && answer !== '') setVersion(answer);
        },
        // Without an answer the note is simply left out.
        () => {},
      );
    return () => {
      mounted = false;
    };
  }, []);

  if (!version) return null;
  return (
    <p className={className} data-testid="app-version">
      {`Версия ${version}`}
    </p>
  );
}
