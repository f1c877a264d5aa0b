import { api } from '../apiRequest';

export interface ConsentDocument {
  doc_type: string;
  title: string;
  url: string;
  version: string;
  bound: boolean;
  pending_version?: string | null;
  pending_accepted?: boolean;
  pending_effective_from?: string | null;
}

export interface ConsentStatus {
  needs_pdn: boolean;
  documents: ConsentDocument[];
}

/** Consent to the processing of personal data. */
export const consentApi = {
  status: () => api.get<ConsentStatus>('/company/consent'),
  acceptPdn: () => api.post<void>('/company/accept-pdn'),
};
