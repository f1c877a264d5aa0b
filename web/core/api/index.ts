// The client's only way to the Service API.
export { apiOrigin, apiBase, apiUrl, isProductionApi } from './apiUrl';
export { fileUrl } from './fileUrl';
export { NetError, ApiError, offlineMessage, isOffline, isAbortError } from './errors';
export { apiFetch } from './apiFetch';
export { apiErrorMessage } from './errorMessage';
export { newRequestKey, idempotencyHeaders, submissionKeys, entryKeys } from './requestKey';
export { apiRequest, api, type Query, type RequestOptions } from './apiRequest';
export { downloadFile, fetchImageUrl, saveBlob, type DownloadOptions } from './fileTransfer';
export { apiCatalog, usersApi, companyApi, consentApi, orgApi, updatesApi } from './catalog';
export {
  uploadFile,
  uploadWithProgress,
  resumableUpload,
  runLimited,
  uploadedKey,
  storedReference,
  type UploadHandle,
  type UploadProgress,
  type UploadResult,
} from './uploads';
