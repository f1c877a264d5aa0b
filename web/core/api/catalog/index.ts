// The named calls of the Service API that core uses, one group per concern. Areas declare their own
// groups in their manifests (`api`); the registry of the areas collects them.
import { companyApi } from './companyApi';
import { consentApi } from './consentApi';
import { orgApi } from './orgApi';
import { updatesApi } from './updatesApi';
import { usersApi } from './usersApi';

export { companyApi, consentApi, orgApi, updatesApi, usersApi };

export const apiCatalog = { usersApi, companyApi, consentApi, orgApi, updatesApi };
