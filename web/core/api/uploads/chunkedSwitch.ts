import { localStore } from '../../auth/browserStorage';
import { buildSettings } from '../../config/buildSettings';

/** Browser-storage switch of chunked uploads, for trying them out on one browser. */
export const chunkedSwitchKey = 'velmo-chat-parts';

/** Chunked uploads are on by the build setting or by the browser-storage switch. */
export function chunkedUploadsOn(): boolean {
  return buildSettings.chatMediaParts === '1' || localStore.get(chunkedSwitchKey) === '1';
}
