// A test-only page built from the client's real modules (never part of the export): browser tests
// drive the session store and the API client through it against a running local Service API.
import { createRoot } from 'react-dom/client';
import { api } from '../../core/api/apiRequest';
import { sessionStore } from '../../core/auth/sessionStore';
import { useSession } from '../../core/auth/useSession';

export interface Probe {
  api: typeof api;
  sessionStore: typeof sessionStore;
}

declare global {
  interface Window {
    velmoProbe: Probe;
  }
}

window.velmoProbe = { api, sessionStore };

function SignedInAs() {
  const name = useSession((s) => s.user?.name ?? null);
  const accounts = useSession((s) => s.accounts.length);
  return <p data-testid="signed-in-as">{name === null ? 'Нет входа' : `${name} (аккаунтов: ${accounts})`}</p>;
}

createRoot(document.getElementById('root')!).render(<SignedInAs />);
