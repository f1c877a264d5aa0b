// Sign-in with a passkey (WebAuthn): the Service API gives request options with binary fields in
// base64url, the browser asks the person, and the signed assertion goes back in base64url.
import { bytesToBase64Url, base64UrlToBytes } from './base64url';
import { publicWebHost } from './yandexAuth';

export const passkeyUnsupportedMessage =
  'Этот браузер не поддерживает ключ доступа. Войдите по коду из письма.';
export const passkeyElsewhereMessage = () => `Вход по ключу доступа доступен на ${publicWebHost()}.`;

export function passkeySupported(): boolean {
  return (
    typeof window !== 'undefined' &&
    typeof window.PublicKeyCredential === 'function' &&
    typeof navigator.credentials?.get === 'function'
  );
}

/** A relying party id covers its own host and the hosts below it. */
export function hostMatchesRpId(host: string, rpId: string): boolean {
  const h = host.toLowerCase();
  const rp = rpId.toLowerCase();
  return h === rp || h.endsWith(`.${rp}`);
}

interface EncodedDescriptor {
  id: string;
  type?: string;
  transports?: string[];
}

export interface EncodedRequestOptions {
  challenge: string;
  rpId?: string;
  timeout?: number;
  userVerification?: UserVerificationRequirement;
  allowCredentials?: EncodedDescriptor[];
  [field: string]: unknown;
}

/** The browser's request options from the Service API's, with the binary fields decoded. */
export function decodeRequestOptions(options: EncodedRequestOptions): PublicKeyCredentialRequestOptions {
  return {
    ...options,
    challenge: base64UrlToBytes(options.challenge),
    allowCredentials: options.allowCredentials?.map((c) => ({
      ...c,
      type: 'public-key',
      id: base64UrlToBytes(c.id),
      transports: c.transports as AuthenticatorTransport[] | undefined,
    })),
  } as PublicKeyCredentialRequestOptions;
}

const b64 = (value: ArrayBuffer | null | undefined) => (value ? bytesToBase64Url(value) : null);

/** The assertion as the Service API reads it. */
export function encodeAssertion(credential: PublicKeyCredential) {
  const response = credential.response as AuthenticatorAssertionResponse;
  return {
    id: credential.id,
    rawId: bytesToBase64Url(credential.rawId),
    type: credential.type,
    response: {
      clientDataJSON: bytesToBase64Url(response.clientDataJSON),
      authenticatorData: bytesToBase64Url(response.authenticatorData),
      signature: bytesToBase64Url(response.signature),
      userHandle: b64(response.userHandle),
    },
  };
}

/** The browser's refusals of the prompt (cancelled, timed out, aborted): not failures to show. */
export function isPasskeyRefusal(error: unknown): boolean {
  const name = typeof error === 'object' && error !== null ? (error as { name?: unknown }).name : undefined;
  return name === 'NotAllowedError' || name === 'AbortError';
}
