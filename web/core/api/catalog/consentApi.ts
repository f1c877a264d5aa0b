import { api } from '../apiRequest';

export interface ConsentDocument {
  doc_type: string;
  title: string;
  url: string;
  /** "company": accepted once for the company (needs org.manage); "person": by each person. */
  scope?: 'company' | 'person';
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
  /** Accepts exactly the edition shown; a newer one published meanwhile is refused. */
  acceptEdition: (docType: string, version: string) =>
    api.post<ConsentStatus>('/company/accept-offer', { docType, version }),
};
