// Values fixed when the web client is built (VITE_… variables of the build environment).
// An empty API origin means the page's own origin.

const env = import.meta.env;

export const buildSettings = Object.freeze({
  apiOrigin: String(env.VITE_API_ORIGIN ?? '').replace(/\/+$/, ''),
  publicWebOrigin: String(env.VITE_PUBLIC_WEB_ORIGIN ?? 'https://velmo.ru').replace(/\/+$/, ''),
  desktopChannel: String(env.VITE_DESKTOP_CHANNEL ?? 'stable'),
});
