// Moving between pages of the web client without loading a page: the address changes and the app
// shows the page of the new address. Addresses of other sites load as usual.
import { createStore } from '../store/createStore';

export interface InAppLocation {
  pathname: string;
}

export const inAppLocation = createStore<InAppLocation>({
  pathname: typeof window === 'undefined' ? '/' : window.location.pathname,
});

/** The same site as the page, compared by scheme and host (custom schemes have no usable origin). */
function sameSite(url: URL): boolean {
  return url.protocol === window.location.protocol && url.host === window.location.host;
}

/** Shows the page of `address` in place; another site's address is loaded instead. */
export function navigateInApp(address: string): void {
  const url = new URL(address, window.location.href);
  if (!sameSite(url)) {
    window.location.assign(url.href);
    return;
  }
  window.history.pushState(null, '', `${url.pathname}${url.search}${url.hash}`);
  inAppLocation.setState({ pathname: url.pathname });
  window.scrollTo?.(0, 0);
}

/** Follows the browser's back and forward buttons; returns the way to stop. */
export function followHistory(): () => void {
  const sync = () => inAppLocation.setState({ pathname: window.location.pathname });
  window.addEventListener('popstate', sync);
  return () => window.removeEventListener('popstate', sync);
}
