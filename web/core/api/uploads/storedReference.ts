import { apiOrigin } from '../apiUrl';
import { uploadedKey, type UploadResult } from './types';

const filesPath = '/api/v1/files/';

/** The file path of a `url` that points at a stored file of the Service API itself; else null. */
function ownFilePath(url: string, origin: string): string | null {
  const own = new URL(origin || window.location.origin).origin;
  let parsed: URL;
  try {
    // A bare path is read against our own origin; "//host/…" is not a bare path.
    parsed = new URL(url, url.startsWith('/') && !url.startsWith('//') ? own : undefined);
  } catch {
    return null;
  }
  // The parsed path is normalised, so "/api/v1/files/../users" does not pass as a file.
  if (parsed.origin !== own || !parsed.pathname.startsWith(filesPath)) return null;
  return parsed.pathname;
}

/**
 * What a record stores for an upload: `fileKey`, else `key`, else the answer's `url` when it is a file
 * path of the Service API. A `url` of any other host or scheme is never stored, since records show
 * their files through `fileUrl` and a foreign address there would be followed blindly.
 */
export function storedReference(result: UploadResult, origin = apiOrigin): string | null {
  const key = uploadedKey(result);
  if (key) return key;
  return typeof result.url === 'string' && result.url ? ownFilePath(result.url, origin) : null;
}
