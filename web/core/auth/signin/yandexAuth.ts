// Sign-in through Yandex ID: OAuth 2.0 authorisation code with PKCE. The page leaves for the provider
// and comes back to "/login/" with `code` and `state`; what it needs to finish waits in this tab's
// session storage.
import { buildSettings } from '../../config/buildSettings';
import { tabStore } from '../browserStorage';
import { randomBase64Url, bytesToBase64Url } from './base64url';
import type { SignInMethods } from '../sessionTypes';

export const yandexPendingKey = 'velmo-yandex-web';
export const yandexAuthorizeUrl = 'https://oauth.yandex.ru/authorize';
/** Our own states start with this, so a return from another flow is not mistaken for ours. */
export const yandexStatePrefix = 'w.';

export interface YandexPending {
  state: string;
  verifier: string;
  /** Query string of the page that started, put back into the address on return. */
  search: string;
  /** The company chosen before re-authorising, or null. */
  company: string | null;
  purpose: 'login' | 'link';
  pathname: string;
}

export const yandexUnavailableMessage = 'Вход через Яндекс ID сейчас недоступен.';
export const yandexReturnFailedMessage = 'Не удалось подтвердить вход через Яндекс ID. Начните вход заново.';

export function publicWebHost(): string {
  try {
    return new URL(buildSettings.publicWebOrigin).host;
  } catch {
    return buildSettings.publicWebOrigin;
  }
}

export const yandexElsewhereMessage = () => `Вход через Яндекс ID доступен на ${publicWebHost()}.`;

/** 48 random bytes: 64 characters of base64url. */
export const createVerifier = () => randomBase64Url(48);
export const createState = () => yandexStatePrefix + randomBase64Url(24);

/** base64url of the SHA-256 of the verifier. */
export async function codeChallenge(verifier: string): Promise<string> {
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(verifier));
  return bytesToBase64Url(digest);
}

function originOf(address: string): string | null {
  try {
    return new URL(address).origin;
  } catch {
    return null;
  }
}

/**
 * Checks that Yandex ID can be used from this page; returns the error text, or null when it can.
 * Inside the desktop shell the page's origin is the app scheme, which the provider cannot return to,
 * so the public web origin is accepted there as well.
 */
export function yandexProblem(methods: SignInMethods, pageOrigin: string, desktop: boolean): string | null {
  if (!methods.yandexWeb || !methods.yandexClientId || !methods.yandexRedirectUri)
    return yandexUnavailableMessage;
  const returnOrigin = originOf(methods.yandexRedirectUri);
  if (returnOrigin === null) return yandexUnavailableMessage;
  if (returnOrigin === pageOrigin) return null;
  if (desktop && returnOrigin === originOf(buildSettings.publicWebOrigin)) return null;
  return yandexElsewhereMessage();
}

export function authorizeAddress(methods: SignInMethods, state: string, challenge: string): string {
  const params = new URLSearchParams({
    response_type: 'code',
    client_id: methods.yandexClientId,
    redirect_uri: methods.yandexRedirectUri,
    state,
    code_challenge: challenge,
    code_challenge_method: 'S256',
  });
  return `${yandexAuthorizeUrl}?${params.toString()}`;
}

/** Prepares an authorisation: stores the pending record and returns the provider's address. */
export async function beginYandexAuthorization(
  methods: SignInMethods,
  page: { search: string; pathname: string },
  company: string | null,
): Promise<string> {
  const verifier = createVerifier();
  const state = createState();
  const challenge = await codeChallenge(verifier);
  const pending: YandexPending = {
    state,
    verifier,
    search: page.search,
    company,
    purpose: 'login',
    pathname: page.pathname,
  };
  if (!tabStore.set(yandexPendingKey, JSON.stringify(pending))) throw new Error(yandexUnavailableMessage);
  return authorizeAddress(methods, state, challenge);
}

export function readYandexPending(): YandexPending | null {
  const value = tabStore.readJson(yandexPendingKey) as Partial<YandexPending> | undefined;
  if (!value || typeof value.state !== 'string' || typeof value.verifier !== 'string') return null;
  return {
    state: value.state,
    verifier: value.verifier,
    search: typeof value.search === 'string' ? value.search : '',
    company: typeof value.company === 'string' ? value.company : null,
    purpose: value.purpose === 'link' ? 'link' : 'login',
    pathname: typeof value.pathname === 'string' ? value.pathname : '/login/',
  };
}

/** What the sign-in page does with the address it starts on. */
export type YandexReturn =
  | { kind: 'none' }
  /** The return belongs to linking an account on the privacy page. */
  | { kind: 'link'; address: string }
  /** Exchange the code; `search` is the query of the page that started. */
  | { kind: 'exchange'; code: string; verifier: string; company: string | null; search: string }
  | { kind: 'failed'; search: string };

/**
 * Examines the address once at page start. A pending record is used at most once: it is removed
 * whatever the outcome, so a replayed return address cannot sign in again.
 */
export function takeYandexReturn(search: string): YandexReturn {
  const query = new URLSearchParams(search);
  const state = query.get('state');
  if (!state || !state.startsWith(yandexStatePrefix)) return { kind: 'none' };
  const pending = readYandexPending();
  if (pending && pending.state === state && pending.purpose === 'link') {
    return { kind: 'link', address: `/cabinet/privacy/${search}` };
  }
  tabStore.remove(yandexPendingKey);
  const code = query.get('code');
  if (pending && pending.state === state && code) {
    return {
      kind: 'exchange',
      code,
      verifier: pending.verifier,
      company: pending.company,
      search: pending.search,
    };
  }
  return { kind: 'failed', search: pending?.search ?? '' };
}
