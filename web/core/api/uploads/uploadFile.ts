import { api } from '../apiRequest';
import type { UploadResult } from './types';
import { uploadForm } from './uploadForm';

/** Plain upload; errors are those of every other call, including the one renewal on 401. */
export async function uploadFile(file: Blob, context = 'ticket'): Promise<UploadResult> {
  const answer = await api.upload<UploadResult>('/upload', uploadForm(file, context));
  return answer ?? {};
}
