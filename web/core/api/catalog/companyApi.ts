import { api } from '../apiRequest';

export interface Capabilities {
  version: number;
  perms: string[];
  performer_role_slugs: string[] | null;
}

export interface OnboardingStep {
  key: string;
  title: string;
  required: boolean;
  done: boolean;
  count?: number;
}

/** The user's rights and the company's set-up progress. */
export const companyApi = {
  capabilities: () => api.get<Capabilities>('/users/me/capabilities'),
  onboarding: () => api.get<{ steps: OnboardingStep[] }>('/company/onboarding'),
};
