import { afterEach, describe, expect, it } from 'vitest';
import { resetBrowser } from '../../../test/clientHarness';
import { base64UrlToBytes, bytesToBase64Url } from './base64url';
import { isMaxDeepLink } from './maxAuth';
import { decodeRequestOptions, encodeAssertion, hostMatchesRpId } from './passkeyAuth';
import { pollInterval } from './pollInterval';
import {
  beginYandexAuthorization,
  codeChallenge,
  createState,
  createVerifier,
  takeYandexReturn,
  yandexPendingKey,
  yandexProblem,
} from './yandexAuth';
import type { SignInMethods } from '../sessionTypes';

afterEach(resetBrowser);

const methods = (over: Partial<SignInMethods> = {}): SignInMethods => ({
  companyCreation: false,
  emailRegistration: false,
  yandex: true,
  yandexWeb: true,
  yandexClientId: 'client-1',
  yandexRedirectUri: 'https://velmo.test/login/',
  max: false,
  ...over,
});

describe('poll interval', () => {
  it.each([
    [500, 1500],
    [1500, 1500],
    [4000, 4000],
    [undefined, 2500],
    ['3000', 2500],
    [Number.NaN, 2500],
  ])('%s ms asked gives %s ms', (asked, used) => {
    expect(pollInterval(asked)).toBe(used);
  });
});

describe('PKCE for Yandex ID', () => {
  it('makes a 64-character verifier and a "w." state of base64url', () => {
    const verifier = createVerifier();
    expect(verifier).toMatch(/^[A-Za-z0-9_-]{64}$/);
    expect(createState()).toMatch(/^w\.[A-Za-z0-9_-]{32}$/);
    expect(createVerifier()).not.toBe(verifier);
  });

  it('derives the challenge as base64url of the SHA-256 of the verifier', async () => {
    // The example pair of RFC 7636, appendix B.
    await expect(codeChallenge('dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk')).resolves.toBe(
      'E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM',
    );
  });

  it('stores the pending record and sends the browser to the provider with the challenge', async () => {
    const address = new URL(
      await beginYandexAuthorization(
        methods(),
        { search: '?next=%2Fcabinet%2Ftickets%2F', pathname: '/login/' },
        'demo',
      ),
    );
    const pending = JSON.parse(sessionStorage.getItem(yandexPendingKey)!);
    expect(pending).toMatchObject({
      search: '?next=%2Fcabinet%2Ftickets%2F',
      company: 'demo',
      purpose: 'login',
      pathname: '/login/',
    });
    expect(Object.fromEntries(address.searchParams)).toEqual({
      response_type: 'code',
      client_id: 'client-1',
      redirect_uri: 'https://velmo.test/login/',
      state: pending.state,
      code_challenge: await codeChallenge(pending.verifier),
      code_challenge_method: 'S256',
    });
  });

  it('exchanges the code only when the returned state matches, and uses the record once', () => {
    const pending = {
      state: 'w.abc',
      verifier: 'v',
      search: '?next=%2Fcabinet%2F',
      company: null,
      purpose: 'login',
      pathname: '/login/',
    };
    sessionStorage.setItem(yandexPendingKey, JSON.stringify(pending));
    expect(takeYandexReturn('?state=w.other&code=c1')).toEqual({
      kind: 'failed',
      search: '?next=%2Fcabinet%2F',
    });
    expect(sessionStorage.getItem(yandexPendingKey)).toBeNull();

    sessionStorage.setItem(yandexPendingKey, JSON.stringify(pending));
    expect(takeYandexReturn('?state=w.abc&code=c1')).toEqual({
      kind: 'exchange',
      code: 'c1',
      verifier: 'v',
      company: null,
      search: '?next=%2Fcabinet%2F',
    });
    expect(takeYandexReturn('?state=w.abc&code=c1')).toEqual({ kind: 'failed', search: '' });
  });

  it('leaves other addresses alone, fails a return without a code and hands a link return to the privacy page', () => {
    expect(takeYandexReturn('?next=%2Fcabinet%2F')).toEqual({ kind: 'none' });
    expect(takeYandexReturn('?state=foreign&code=c')).toEqual({ kind: 'none' });
    const pending = { state: 'w.s', verifier: 'v', search: '', company: null, pathname: '/login/' };
    sessionStorage.setItem(yandexPendingKey, JSON.stringify({ ...pending, purpose: 'login' }));
    expect(takeYandexReturn('?state=w.s&error=access_denied')).toEqual({ kind: 'failed', search: '' });
    sessionStorage.setItem(yandexPendingKey, JSON.stringify({ ...pending, purpose: 'link' }));
    expect(takeYandexReturn('?state=w.s&code=c')).toEqual({
      kind: 'link',
      address: '/cabinet/privacy/?state=w.s&code=c',
    });
  });

  it.each([
    [
      'off',
      methods({ yandexWeb: false }),
      'https://velmo.test',
      false,
      'Вход через Яндекс ID сейчас недоступен.',
    ],
    [
      'without a client id',
      methods({ yandexClientId: '' }),
      'https://velmo.test',
      false,
      'Вход через Яндекс ID сейчас недоступен.',
    ],
    ['returning to this origin', methods(), 'https://velmo.test', false, null],
    [
      'returning to another origin',
      methods(),
      'http://127.0.0.1:8787',
      false,
      'Вход через Яндекс ID доступен на velmo.ru.',
    ],
    [
      'returning to the public site, in the desktop program',
      methods({ yandexRedirectUri: 'https://velmo.ru/login' }),
      'app://localhost',
      true,
      null,
    ],
    [
      'returning to the public site, in a browser elsewhere',
      methods({ yandexRedirectUri: 'https://velmo.ru/login' }),
      'http://127.0.0.1:8787',
      false,
      'Вход через Яндекс ID доступен на velmo.ru.',
    ],
  ])('is checked before leaving: %s', (_case, m, origin, desktop, problem) => {
    expect(yandexProblem(m, origin, desktop)).toBe(problem);
  });
});

describe('MAX deep links', () => {
  it.each([
    ['https://max.ru/login?token=1', true],
    ['https://web.max.ru/auth/abc', true],
    ['https://MAX.ru/x', true],
    ['http://max.ru/x', false],
    ['https://max.ru.evil.example/x', false],
    ['https://evilmax.ru/x', false],
    ['https://user:pw@max.ru/x', false],
    ['https://max.ru:8443/x', false],
    ['javascript:alert(1)', false],
    ['max.ru/x', false],
    [42, false],
  ])('%s is accepted: %s', (link, ok) => {
    expect(isMaxDeepLink(link)).toBe(ok);
  });
});

describe('passkeys', () => {
  it.each([
    ['velmo.ru', 'velmo.ru', true],
    ['app.velmo.ru', 'velmo.ru', true],
    ['evilvelmo.ru', 'velmo.ru', false],
    ['127.0.0.1', 'velmo.ru', false],
  ])('host %s under rpId %s: %s', (host, rpId, ok) => {
    expect(hostMatchesRpId(host, rpId)).toBe(ok);
  });

  it('decodes the request options and encodes the assertion in base64url without padding', () => {
    const options = decodeRequestOptions({
      challenge: bytesToBase64Url(new Uint8Array([1, 2, 3, 250])),
      rpId: 'velmo.ru',
      allowCredentials: [{ id: 'AAEC_w', type: 'public-key' }],
    });
    expect([...new Uint8Array(options.challenge as ArrayBuffer)]).toEqual([1, 2, 3, 250]);
    expect([...(options.allowCredentials![0].id as Uint8Array)]).toEqual([0, 1, 2, 255]);

    const bytes = (...values: number[]) => new Uint8Array(values).buffer;
    const credential = {
      id: 'cred',
      rawId: bytes(0xfb, 0xff),
      type: 'public-key',
      response: {
        clientDataJSON: bytes(1),
        authenticatorData: bytes(2, 3),
        signature: bytes(4, 5, 6),
        userHandle: null,
      },
    } as unknown as PublicKeyCredential;
    expect(encodeAssertion(credential)).toEqual({
      id: 'cred',
      rawId: '-_8',
      type: 'public-key',
      response: { clientDataJSON: 'AQ', authenticatorData: 'AgM', signature: 'BAUG', userHandle: null },
    });
    expect([...base64UrlToBytes('-_8')]).toEqual([0xfb, 0xff]);
  });
});
