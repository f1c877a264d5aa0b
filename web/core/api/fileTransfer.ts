// Binary answers of the Service API: files saved by the browser and images shown from memory.
import { sessionStore } from '../auth/sessionStore';
import { apiFetch } from './apiFetch';
import { apiBase, apiUrl } from './apiUrl';
import { ApiError } from './errors';
import { apiErrorMessage, errorCode } from './errorMessage';
import { renewAfter401, requestHeaders, sessionExpiredMessage } from './apiRequest';

export interface DownloadOptions {
  /** "POST" unless given. */
  method?: string;
  /** Sent as JSON. */
  body?: unknown;
  /** Name of the saved file; else the name the answer gives, else the last part of the path. */
  filename?: string;
  signal?: AbortSignal;
}

function nameFromDisposition(header: string | null): string | null {
  if (!header) return null;
  const encoded = /filename\*\s*=\s*(?:UTF-8'')?([^;]+)/i.exec(header);
  if (encoded) {
    try {
      return decodeURIComponent(encoded[1].trim().replace(/^"|"$/g, ''));
    } catch {
      // fall through to the plain name
    }
  }
  const plain = /filename\s*=\s*"?([^";]+)"?/i.exec(header);
  return plain ? plain[1].trim() : null;
}

/** Hands a blob made in the page to the browser as a download. */
export function saveBlob(blob: Blob, filename: string) {
  const href = URL.createObjectURL(blob);
  try {
    const link = document.createElement('a');
    link.href = href;
    link.download = filename;
    link.rel = 'noopener';
    link.style.display = 'none';
    document.body.appendChild(link);
    link.click();
    link.remove();
  } finally {
    // The click has started the download; the object URL is no longer needed.
    setTimeout(() => URL.revokeObjectURL(href), 0);
  }
}

async function failureBody(response: Response): Promise<unknown> {
  try {
    const text = await response.text();
    return text ? (JSON.parse(text) as unknown) : null;
  } catch {
    return null;
  }
}

/** Fetches a file from the Service API and saves it through a temporary download link. */
export function downloadFile(path: string, options: DownloadOptions = {}): Promise<void> {
  return download(path, options, false);
}

async function download(path: string, options: DownloadOptions, retried: boolean): Promise<void> {
  const method = options.method ?? 'POST';
  const json = options.body !== undefined;
  const { headers, token } = requestHeaders(undefined, json);
  const response = await apiFetch(apiUrl(path), {
    method,
    headers,
    body: json ? JSON.stringify(options.body) : undefined,
    signal: options.signal,
  });

  if (response.status === 401 && !retried) {
    if (await renewAfter401(token)) return download(path, options, true);
    void sessionStore.logout();
    throw new ApiError(401, sessionExpiredMessage);
  }
  if (!response.ok) {
    const data = await failureBody(response);
    const error = typeof data === 'object' && data !== null ? (data as { error?: unknown }).error : undefined;
    const message =
      apiErrorMessage(data) ||
      (typeof error === 'string' && error ? error : `Не удалось выгрузить файл (${response.status})`);
    throw new ApiError(response.status, message, errorCode(data), data ?? undefined);
  }

  const blob = await response.blob();
  const fallback = decodeURIComponent(path.split('?')[0].split('/').filter(Boolean).pop() ?? 'file');
  saveBlob(
    blob,
    options.filename || nameFromDisposition(response.headers.get('Content-Disposition')) || fallback,
  );
}

/** A local object URL of an image of the Service API; the caller revokes it when the image goes. */
export async function fetchImageUrl(path: string, signal?: AbortSignal): Promise<string> {
  const url = path.startsWith(`${apiBase}/`) ? path : apiUrl(path);
  for (let attempt = 0; ; attempt++) {
    const { headers, token } = requestHeaders(undefined, false);
    const response = await apiFetch(url, { headers, signal });
    // An image that fails to load is no reason to sign out: renew once, repeat, else give up.
    if (response.status === 401 && attempt === 0 && (await renewAfter401(token))) continue;
    if (!response.ok) {
      throw new ApiError(response.status, `Не удалось загрузить изображение (${response.status})`);
    }
    return URL.createObjectURL(await response.blob());
  }
}
