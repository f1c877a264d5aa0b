import { sessionStore } from '../auth/sessionStore';
import { apiOrigin, apiUrl } from './apiUrl';

const filesPath = '/api/v1/files/';

/** The token goes only to the Service API itself, never to another host that mimics its file paths. */
function isApiOrigin(url: string): boolean {
  try {
    return new URL(url).origin === new URL(apiOrigin || window.location.origin).origin;
  } catch {
    return false;
  }
}

function hasTokenParam(url: string): boolean {
  try {
    return new URL(url, 'http://local.invalid').searchParams.has('token');
  } catch {
    return false;
  }
}

// Stored files go into plain links and images, which send no headers: the token rides in the query.
function withToken(url: string): string {
  const token = sessionStore.snapshot().accessToken;
  if (!token) return url;
  return `${url}${url.includes('?') ? '&' : '?'}token=${encodeURIComponent(token)}`;
}

/**
 * URL of a stored file that can be opened without headers. Takes an absolute URL, a path under
 * "/api/v1/files/" or a bare file key; empty input gives nothing.
 */
export function fileUrl(reference: string | null | undefined): string | undefined {
  if (!reference) return undefined;
  if (/^https?:\/\//i.test(reference)) {
    const needsToken = reference.includes(filesPath) && !hasTokenParam(reference) && isApiOrigin(reference);
    return needsToken ? withToken(reference) : reference;
  }
  if (reference.startsWith(filesPath)) {
    const url = apiOrigin + reference;
    return hasTokenParam(url) ? url : withToken(url);
  }
  // A key is a path of segments; each is encoded so that "?", "#" or "%" in a key cannot change the URL.
  const key = reference.replace(/^\//, '').split('/').map(encodeURIComponent).join('/');
  return withToken(apiUrl(`/files/${key}`));
}
