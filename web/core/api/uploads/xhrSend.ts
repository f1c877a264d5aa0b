// Uploads go through XMLHttpRequest because fetch reports no progress of the request body.
import { abortError } from './texts';

export interface XhrRequest {
  method: string;
  url: string;
  headers: Record<string, string>;
  body: XMLHttpRequestBodyInit;
  signal?: AbortSignal;
  /** (bytes sent, total), only when the browser knows the total. */
  onUploadProgress?: (sent: number, total: number) => void;
}

/** An answer; status 0 means none arrived (network failure). */
export interface XhrAnswer {
  status: number;
  text: string;
}

/** Sends one request; resolves with the answer (status 0 for no answer), rejects only on abort. */
export function xhrSend(request: XhrRequest): Promise<XhrAnswer> {
  return new Promise((resolve, reject) => {
    const { signal } = request;
    if (signal?.aborted) {
      reject(abortError());
      return;
    }
    const xhr = new XMLHttpRequest();
    const onAbort = () => xhr.abort();
    const settle = () => signal?.removeEventListener('abort', onAbort);
    xhr.open(request.method, request.url);
    for (const [name, value] of Object.entries(request.headers)) xhr.setRequestHeader(name, value);
    if (request.onUploadProgress) {
      const report = request.onUploadProgress;
      xhr.upload.onprogress = (event) => {
        if (event.lengthComputable) report(event.loaded, event.total);
      };
    }
    xhr.onload = () => {
      settle();
      resolve({ status: xhr.status, text: xhr.responseText });
    };
    xhr.onerror = xhr.ontimeout = () => {
      settle();
      resolve({ status: 0, text: '' });
    };
    xhr.onabort = () => {
      settle();
      reject(abortError());
    };
    signal?.addEventListener('abort', onAbort);
    xhr.send(request.body);
  });
}
