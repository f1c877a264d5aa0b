// A test-only page built from the client's real modules (never part of the export): browser tests
// and the upload benchmark drive the upload functions through it against a running local Service API.
import { fileUrl } from '../../core/api/fileUrl';
import { resumableUpload, uploadWithProgress, uploadedKey, type UploadResult } from '../../core/api/uploads';
import { sessionStore } from '../../core/auth/sessionStore';
import { patternBytes } from './pattern';

export interface UploadRun {
  result?: UploadResult;
  key?: string;
  error?: { name: string; status?: number; message: string };
  progress: [number, number][];
  ms: number;
}

async function run(way: 'resumable' | 'plain', size: number, name: string, type: string): Promise<UploadRun> {
  const file = new File([patternBytes(size)], name, { type });
  const progress: [number, number][] = [];
  const started = performance.now();
  const upload = way === 'resumable' ? resumableUpload : uploadWithProgress;
  try {
    const result = await upload(file, 'chat', (sent, total) => progress.push([sent, total])).result;
    return { result, key: uploadedKey(result), progress, ms: performance.now() - started };
  } catch (e) {
    const error = e as { name: string; status?: number; message: string };
    return {
      error: { name: error.name, status: error.status, message: error.message },
      progress,
      ms: performance.now() - started,
    };
  }
}

/** Downloads a stored file and compares it with the pattern it was made from. */
async function download(key: string, size: number) {
  const response = await fetch(fileUrl(key)!);
  const bytes = new Uint8Array(await response.arrayBuffer());
  const expected = patternBytes(size);
  let firstDifference = bytes.length === expected.length ? -1 : Math.min(bytes.length, expected.length);
  for (let i = 0; i < Math.min(bytes.length, expected.length) && firstDifference < 0; i++) {
    if (bytes[i] !== expected[i]) firstDifference = i;
  }
  return {
    status: response.status,
    contentType: response.headers.get('Content-Type'),
    size: bytes.length,
    firstDifference,
  };
}

const probe = { sessionStore, upload: run, download };

declare global {
  interface Window {
    velmoUploads: typeof probe;
  }
}

window.velmoUploads = probe;
document.body.dataset.ready = '1';
