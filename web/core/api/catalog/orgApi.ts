import { api } from '../apiRequest';

/** A responsible person whose name the journals print. */
export interface Signatory {
  userId: string;
  fullName: string;
  position: string;
  actNumber: string;
  actDate: string | null;
  hasFacsimile: boolean;
}

/** The company's details (GET /org-profile); empty text fields are null. */
export interface OrgProfile {
  legalName: string | null;
  directorFullName: string | null;
  inn: string | null;
  kpp: string | null;
  ogrn: string | null;
  city: string | null;
  phone: string | null;
  email: string | null;
  legalAddress: string | null;
  actualAddress: string | null;
  responsiblePersonName: string | null;
  hasLogo: boolean;
  hasSignature: boolean;
  hasStamp: boolean;
  signatories: { operation: Signatory; maintenance: Signatory };
}

export type OrgProfilePatch = Partial<{
  [K in keyof OrgProfile]: OrgProfile[K] extends string | null ? string | null : never;
}> & {
  signatories?: Partial<Record<'operation' | 'maintenance', Partial<Omit<Signatory, 'hasFacsimile'>> | null>>;
};

/** The company's details: a field left out of a change stays, null clears it. */
export const orgApi = {
  profile: () => api.get<OrgProfile>('/org-profile'),
  updateProfile: (patch: OrgProfilePatch) => api.patch<OrgProfile>('/org-profile', patch),
};
