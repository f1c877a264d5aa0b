// Records of signed-in accounts as the session store keeps them.

/** The user as the Service API returns it; only the fields the client core reads are typed. */
export interface SessionUser {
  id?: string | number;
  name?: string;
  login?: string;
  avatarUrl?: string | null;
  availableRoles?: string[];
  passwordChangeRequired?: boolean;
  [field: string]: unknown;
}

/** One stored sign-in. */
export interface SessionRecord {
  /** `sessionKey` of the user id and the company. */
  id: string;
  accessToken: string;
  /** Null for a support session, which cannot be renewed. */
  refreshToken: string | null;
  user: SessionUser;
  /** Company id of this sign-in. */
  company: string | null;
  /** "support" marks a company whose access the service has suspended. */
  scope: string | null;
}

export interface PersistedState {
  /** In sign-in order. */
  sessions: SessionRecord[];
  activeId: string | null;
}

export interface AccountEntry {
  id: string;
  name: string;
  company: string | null;
  avatarUrl: string | null;
  active: boolean;
}

export interface SessionSnapshot {
  accessToken: string | null;
  refreshToken: string | null;
  user: SessionUser | null;
  company: string | null;
  scope: string | null;
  impersonated: boolean;
  accounts: AccountEntry[];
  persisted: PersistedState;
  support: SessionRecord | null;
}

/** The answer of every completed company sign-in and of a renewal. */
export interface SignInResult {
  access_token: string;
  refresh_token: string;
  user: SessionUser;
  company: unknown;
  scope?: string | null;
}

export type LoginStatus = 'ok' | 'requires_totp' | 'select_company';

export interface SignInMethods {
  companyCreation: boolean;
  emailRegistration: boolean;
  yandex: boolean;
  yandexWeb: boolean;
  yandexClientId: string;
  yandexRedirectUri: string;
  max: boolean;
}
