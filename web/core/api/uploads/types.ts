/** What the Service API answers for a stored upload; callers take `fileKey`, else `key`. */
export interface UploadResult {
  fileKey?: string;
  key?: string;
  url?: string;
  [field: string]: unknown;
}

/** (bytes sent or held, total bytes) */
export type UploadProgress = (sent: number, total: number) => void;

/** A running upload: its outcome and a way to cancel it. */
export interface UploadHandle {
  result: Promise<UploadResult>;
  abort(): void;
}

/** The key of a stored upload: `fileKey`, else `key`. */
export function uploadedKey(result: UploadResult): string | undefined {
  if (typeof result.fileKey === 'string' && result.fileKey) return result.fileKey;
  if (typeof result.key === 'string' && result.key) return result.key;
  return undefined;
}
