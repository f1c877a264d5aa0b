import { buildSettings } from '../config/buildSettings';

/** The Service API origin without a trailing "/"; empty means the page's own origin. */
export const apiOrigin = buildSettings.apiOrigin;

/** Base of every REST call. */
export const apiBase = `${apiOrigin}/api/v1`;

/** REST URL of a path; a path without a leading "/" gets one. */
export function apiUrl(path: string): string {
  return `${apiBase}${path.startsWith('/') ? '' : '/'}${path}`;
}

interface OriginSettings {
  apiOrigin: string;
  productionApiOrigin: string;
  previewTarget: string;
}

/** True for builds that talk to the production back end; printouts of test installations are stamped. */
export function isProductionOrigin(settings: OriginSettings): boolean {
  const production = settings.apiOrigin === '' || settings.apiOrigin === settings.productionApiOrigin;
  return production && settings.previewTarget !== 'staging';
}

export const isProductionApi = isProductionOrigin(buildSettings);
