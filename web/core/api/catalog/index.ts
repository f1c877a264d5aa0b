// The named calls of the Service API, one group per area. Later areas add their groups here.
import { companyApi } from './companyApi';
import { consentApi } from './consentApi';
import { updatesApi } from './updatesApi';
import { usersApi } from './usersApi';

export { companyApi, consentApi, updatesApi, usersApi };

export const apiCatalog = { usersApi, companyApi, consentApi, updatesApi };
