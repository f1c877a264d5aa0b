// Values fixed when the web client is built (VITE_… variables of the build environment).
// An empty API origin means the page's own origin.

const env = import.meta.env;

const withoutTrailingSlash = (value: unknown) => String(value ?? '').replace(/\/+$/, '');

export const buildSettings = Object.freeze({
  apiOrigin: withoutTrailingSlash(env.VITE_API_ORIGIN),
  /** The origin of the cloud Service API that real customers use. */
  productionApiOrigin: withoutTrailingSlash(env.VITE_PRODUCTION_API_ORIGIN ?? 'https://api.velmo.ru'),
  /** A preview build may point at a staging back end ("staging"); empty for ordinary builds. */
  previewTarget: String(env.VITE_PREVIEW_TARGET ?? ''),
  publicWebOrigin: withoutTrailingSlash(env.VITE_PUBLIC_WEB_ORIGIN ?? 'https://velmo.ru'),
  desktopChannel: String(env.VITE_DESKTOP_CHANNEL ?? 'stable'),
  /** "1" sends large chat media in resumable parts. */
  chatMediaParts: String(env.VITE_CHAT_MEDIA_PARTS ?? ''),
});
