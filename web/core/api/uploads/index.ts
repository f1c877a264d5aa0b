// Files are uploaded first and referenced by the returned key.
export { uploadFile } from './uploadFile';
export { uploadWithProgress } from './uploadWithProgress';
export { resumableUpload, minChunkedSize, requestedPartSize } from './resumableUpload';
export { runLimited } from './runLimited';
export { chunkedSwitchKey, chunkedUploadsOn } from './chunkedSwitch';
export { storedReference } from './storedReference';
export { uploadedKey, type UploadHandle, type UploadProgress, type UploadResult } from './types';
