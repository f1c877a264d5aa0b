// The state machine of the sign-in page: its steps, the one request that may run, the result of every
// sign-in method, and the errors that move it to another step.
import { useCallback, useEffect, useLayoutEffect, useReducer, useRef } from 'react';
import { isAbortError } from '../../api/errors';
import { usePageVisible } from '../../hooks/pageSignals';
import { pageNavigation } from '../pageNavigation';
import { sessionStore } from '../sessionStore';
import type { SignInMethods } from '../sessionTypes';
import { AuthError, authRequest, networkUnavailableCode, withQuery } from '../signin/authRequest';
import {
  isMaxDeepLink,
  maxExpiredMessage,
  maxStartFailedMessage,
  maxUnavailableMessage,
  type MaxPending,
} from '../signin/maxAuth';
import {
  decodeRequestOptions,
  encodeAssertion,
  hostMatchesRpId,
  isPasskeyRefusal,
  passkeyElsewhereMessage,
  passkeySupported,
  passkeyUnsupportedMessage,
  type EncodedRequestOptions,
} from '../signin/passkeyAuth';
import { pollInterval } from '../signin/pollInterval';
import { safeNextPath } from '../signin/safeNextPath';
import { saveSignIn } from '../signin/saveSignIn';
import {
  beginYandexAuthorization,
  takeYandexReturn,
  yandexProblem,
  yandexReturnFailedMessage,
} from '../signin/yandexAuth';
import { emptyRegistration, useRegistration, type RegistrationFields } from './useRegistration';
import { emailAskMessage, isEmailShaped, type Provider, type Step } from './steps';
import { useResendCountdown } from './useResendCountdown';

export interface CompanyChoice {
  schema_name: string;
  company_name: string;
}

export type FieldKey = 'email' | 'password' | 'code' | 'name' | 'companyName' | 'inn';

export interface FormState extends RegistrationFields {
  step: Step;
  /** E-mail, or the login of the password step. */
  email: string;
  password: string;
  code: string;
  error: string;
  /** The field the error is about; focus moves there. */
  invalid: FieldKey | null;
  busy: boolean;
  /** The company whose button was pressed. */
  busyCompany: string | null;
  provider: Provider;
  methods: SignInMethods | null;
  /** The second factor is entered as a recovery code. */
  recovery: boolean;
  /** The second factor belongs to a staff account (no recovery codes there). */
  totpStaff: boolean;
  max: MaxPending | null;
  companies: CompanyChoice[];
  /** Hint of the additional password. */
  hint: string;
  /** Counts failures, so focus moves to the invalid field again after a repeated one. */
  errorId: number;
}

export type Patch = Partial<FormState>;

const initialState: FormState = {
  step: 'email',
  email: '',
  password: '',
  code: '',
  error: '',
  invalid: null,
  busy: false,
  busyCompany: null,
  provider: 'passkey',
  methods: null,
  recovery: false,
  totpStaff: false,
  max: null,
  companies: [],
  hint: '',
  errorId: 0,
  ...emptyRegistration,
};

type LastMethod = 'code' | 'password' | 'yandex' | 'max' | null;

export type KeptCredentials =
  | { kind: 'password'; login: string; password: string }
  | { kind: 'code'; email: string; code: string }
  | null;

export const genericFailureMessage = 'Не удалось войти. Повторите позже.';
export const continuationLostMessage = 'Не удалось подтвердить вход. Начните вход заново.';
export const confirmationExpiredMessage = 'Время подтверждения истекло. Войдите заново.';
export const codeAskMessage = 'Введите код подтверждения.';
export const recoveryAskMessage = 'Введите код восстановления.';
export const credentialsAskMessage = 'Введите почту или логин и пароль.';
export const secondPasswordAskMessage = 'Введите дополнительный пароль.';

const sixDigits = /^\d{6}$/;

function companiesOf(value: unknown): CompanyChoice[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter(
      (c): c is CompanyChoice =>
        typeof c === 'object' && c !== null && typeof c.schema_name === 'string' && c.schema_name !== '',
    )
    .map((c) => ({ schema_name: c.schema_name, company_name: String(c.company_name ?? c.schema_name) }));
}

export interface LoginFlowOptions {
  /** Inside the desktop shell: no passkey, and the public site may receive Yandex ID answers. */
  desktop: boolean;
  /** Registration steps are available (their views are mounted). */
  registration: boolean;
}

export function useLoginFlow({ desktop, registration }: LoginFlowOptions) {
  const [state, patch] = useReducer((s: FormState, p: Patch): FormState => ({ ...s, ...p }), initialState);
  // Actions read the state of the latest render, also after an await.
  const stateRef = useRef(state);
  useLayoutEffect(() => {
    stateRef.current = state;
  });

  const controller = useRef<AbortController | null>(null);
  const continuation = useRef<string | null>(null);
  const kept = useRef<KeptCredentials>(null);
  const lastMethod = useRef<LastMethod>(null);
  const identifier = useRef('');
  const chosenCompany = useRef<string | null>(null);
  const completing = useRef(false);
  const codeSentTo = useRef('');
  const methodsLoad = useRef<Promise<SignInMethods> | null>(null);

  const countdown = useResendCountdown(state.step === 'code' || state.step === 'signupCode');
  const visible = usePageVisible();

  const loadMethods = useCallback(() => {
    methodsLoad.current ??= sessionStore.methods().then((methods) => {
      patch({ methods });
      return methods;
    });
    return methodsLoad.current;
  }, []);

  const cancelRunning = () => {
    controller.current?.abort();
    controller.current = null;
  };

  /** Moves to a step: the code, the error and the recovery switch are cleared. */
  const goTo = useCallback((step: Step, extra: Patch = {}) => {
    patch({ step, code: '', error: '', invalid: null, recovery: false, ...extra });
  }, []);

  /** A move made with a button also cancels the running request and forgets the sign-in in progress. */
  const navigate = useCallback(
    (step: Step, extra: Patch = {}) => {
      cancelRunning();
      continuation.current = null;
      kept.current = null;
      chosenCompany.current = null;
      goTo(step, {
        busy: false,
        busyCompany: null,
        password: '',
        companies: [],
        max: null,
        totpStaff: false,
        hint: '',
        ...extra,
      });
    },
    [goTo],
  );

  /** Every sign-in method ends here. */
  const handleResult = useCallback(
    (result: Record<string, unknown>, target?: string) => {
      if (result.requires_totp === true) {
        if (typeof result.totp_token !== 'string' || result.totp_token === '') {
          throw new AuthError(continuationLostMessage, 'client/no_continuation');
        }
        continuation.current = result.totp_token;
        goTo('totp', { password: '', totpStaff: result.staff === true });
        return;
      }
      if (result.requires_2fa_password === true) {
        if (typeof result.totp_token !== 'string' || result.totp_token === '') {
          throw new AuthError(continuationLostMessage, 'client/no_continuation');
        }
        continuation.current = result.totp_token;
        goTo('secondPassword', { password: '', hint: typeof result.hint === 'string' ? result.hint : '' });
        return;
      }
      if (result.requires_company_selection === true) {
        if (typeof result.totp_token === 'string' && result.totp_token !== '') {
          continuation.current = result.totp_token;
        }
        goTo('company', { companies: companiesOf(result.companies) });
        return;
      }
      if (completing.current) return;
      completing.current = true;
      try {
        const staff = saveSignIn(result, identifier.current);
        pageNavigation.replace(target ?? safeNextPath(window.location.search, staff));
      } catch (error) {
        completing.current = false;
        throw error;
      }
    },
    [goTo],
  );

  const fail = useCallback(
    (error: unknown, field: FieldKey | null) => {
      const code = error instanceof AuthError ? error.code : '';
      const message = error instanceof AuthError && error.message ? error.message : genericFailureMessage;
      const step = stateRef.current.step;
      if (
        code === 'auth/no_company' &&
        (step === 'code' || step === 'password') &&
        registration &&
        stateRef.current.methods?.companyCreation
      ) {
        goTo('register', { role: 'company' });
        return;
      }
      if (code === 'auth/invalid_totp_token') {
        continuation.current = null;
        goTo('email', { error: message });
        return;
      }
      if (code === 'auth/weak_password' && step === 'signupCode') {
        goTo('signupEmail', { error: message });
        return;
      }
      // A refused code is typed anew: the cells are emptied for it.
      const clearCode = field === 'code' && !stateRef.current.recovery ? { code: '' } : {};
      patch({ error: message, invalid: field, errorId: stateRef.current.errorId + 1, ...clearCode });
    },
    [goTo, registration],
  );

  /** Runs one request at a time; its failure is shown in the form. */
  const run = useCallback(
    async (field: FieldKey | null, action: (signal: AbortSignal) => Promise<void>, extra: Patch = {}) => {
      if (controller.current) return;
      const own = new AbortController();
      controller.current = own;
      patch({ busy: true, error: '', invalid: null, ...extra });
      try {
        await action(own.signal);
      } catch (error) {
        if (own.signal.aborted || isAbortError(error) || isPasskeyRefusal(error)) return;
        fail(error, field);
      } finally {
        if (controller.current === own) {
          controller.current = null;
          patch({ busy: false, busyCompany: null });
        }
      }
    },
    [fail],
  );

  /** A failure found before sending anything. */
  const refuse = (message: string, field: FieldKey | null) =>
    patch({ error: message, invalid: field, errorId: stateRef.current.errorId + 1 });

  // --- E-mail code ---------------------------------------------------------------------------

  const requestCode = useCallback(() => {
    const email = stateRef.current.email.trim();
    if (!isEmailShaped(email)) return refuse(emailAskMessage, 'email');
    // The code sent less than a minute ago to the same address is still the one to type.
    if (stateRef.current.step === 'email' && email === codeSentTo.current && countdown.pending()) {
      goTo('code', { email });
      return;
    }
    const field = stateRef.current.step === 'email' ? 'email' : null;
    void run(field, async (signal) => {
      await authRequest('/auth/login/request-code', { email }, signal);
      codeSentTo.current = email;
      countdown.start();
      if (stateRef.current.step !== 'code') goTo('code', { email });
    });
  }, [countdown, goTo, run]);

  const verifyCode = useCallback(
    (typed?: string) => {
      const code = typed ?? stateRef.current.code;
      const email = stateRef.current.email.trim();
      if (!sixDigits.test(code)) return refuse(codeAskMessage, 'code');
      // Kept before the answer: a refusal for want of a company leads on to creating one with them.
      kept.current = { kind: 'code', email, code };
      void run('code', async (signal) => {
        const answer = await authRequest('/auth/login/verify-code', { email, code }, signal);
        lastMethod.current = 'code';
        identifier.current = email;
        handleResult(answer);
      });
    },
    [handleResult, run],
  );

  // --- Password --------------------------------------------------------------------------------

  const passwordSignIn = useCallback(() => {
    const login = stateRef.current.email.trim();
    const password = stateRef.current.password;
    if (!login || !password) return refuse(credentialsAskMessage, login ? 'password' : 'email');
    kept.current = { kind: 'password', login, password };
    void run('password', async (signal) => {
      const answer = await authRequest('/auth/login', { login, password }, signal);
      lastMethod.current = 'password';
      identifier.current = login;
      handleResult(answer);
    });
  }, [handleResult, run]);

  const requestReset = useCallback(() => {
    const email = stateRef.current.email.trim();
    if (!isEmailShaped(email)) return refuse(emailAskMessage, 'email');
    void run('email', async (signal) => {
      await authRequest('/auth/forgot-password', { email }, signal);
      goTo('resetSent', { email });
    });
  }, [goTo, run]);

  // --- Second factor ---------------------------------------------------------------------------

  const submitTotp = useCallback(
    (typed?: string) => {
      const value = (typed ?? stateRef.current.code).trim();
      const recovery = stateRef.current.recovery;
      if (recovery ? value === '' : !sixDigits.test(value)) {
        return refuse(recovery ? recoveryAskMessage : codeAskMessage, 'code');
      }
      const token = continuation.current;
      if (!token) return refuse(confirmationExpiredMessage, null);
      void run('code', async (signal) => {
        const body = recovery
          ? { totp_token: token, recovery_code: value }
          : { totp_token: token, code: value };
        handleResult(await authRequest('/auth/login/totp', body, signal));
      });
    },
    [handleResult, run],
  );

  const submitSecondPassword = useCallback(() => {
    const password = stateRef.current.password;
    if (!password) return refuse(secondPasswordAskMessage, 'password');
    const token = continuation.current;
    if (!token) return refuse(confirmationExpiredMessage, null);
    void run('password', async (signal) => {
      const body: Record<string, string> = { totp_token: token, password };
      if (chosenCompany.current) body.company = chosenCompany.current;
      handleResult(await authRequest('/auth/login/2fa-password', body, signal));
    });
  }, [handleResult, run]);

  // --- External providers -----------------------------------------------------------------------

  const startYandex = useCallback(
    async (company: string | null) => {
      const methods = await loadMethods();
      const problem = yandexProblem(methods, window.location.origin, desktop);
      if (problem) throw new AuthError(problem, 'client/yandex_unavailable');
      const address = await beginYandexAuthorization(
        methods,
        { search: window.location.search, pathname: window.location.pathname },
        company,
      );
      lastMethod.current = 'yandex';
      pageNavigation.load(address);
      // The page is leaving; keep the button busy until it has.
      await new Promise(() => {});
    },
    [desktop, loadMethods],
  );

  const signInWithPasskey = useCallback(
    async (signal: AbortSignal) => {
      if (desktop || !passkeySupported())
        throw new AuthError(passkeyUnsupportedMessage, 'client/no_webauthn');
      const begin = await authRequest<{ ceremony_id?: unknown; publicKey?: EncodedRequestOptions }>(
        '/auth/passkey/login/begin',
        undefined,
        signal,
        true,
      );
      const options = begin.publicKey;
      if (!options || typeof options.challenge !== 'string')
        throw new AuthError(genericFailureMessage, 'client/bad_options');
      if (options.rpId && !hostMatchesRpId(window.location.hostname, options.rpId)) {
        throw new AuthError(passkeyElsewhereMessage(), 'client/passkey_elsewhere');
      }
      const credential = await navigator.credentials.get({
        publicKey: decodeRequestOptions(options),
        signal,
      });
      if (!credential) return;
      const answer = await authRequest(
        '/auth/passkey/login/finish',
        { ceremony_id: begin.ceremony_id, credential: encodeAssertion(credential as PublicKeyCredential) },
        signal,
      );
      lastMethod.current = null;
      handleResult(answer);
    },
    [desktop, handleResult],
  );

  const startMax = useCallback(
    async (signal: AbortSignal) => {
      const methods = await loadMethods();
      if (!methods.max) throw new AuthError(maxUnavailableMessage, 'client/max_unavailable');
      const answer = await authRequest('/auth/login/max/start', undefined, signal, true);
      if (typeof answer.token !== 'string' || answer.token === '' || !isMaxDeepLink(answer.deepLink)) {
        throw new AuthError(maxStartFailedMessage, 'client/max_link');
      }
      lastMethod.current = 'max';
      patch({
        max: {
          token: answer.token,
          deepLink: answer.deepLink,
          intervalMs: pollInterval(answer.pollIntervalMs),
        },
      });
    },
    [loadMethods],
  );

  const providerAction = useCallback(() => {
    const provider = stateRef.current.provider;
    if (provider === 'passkey') void run(null, signInWithPasskey);
    else if (provider === 'yandex') void run(null, () => startYandex(null));
    else void run(null, startMax, { max: null });
  }, [run, signInWithPasskey, startMax, startYandex]);

  // --- Company choice ---------------------------------------------------------------------------

  const chooseCompany = useCallback(
    (company: string) => {
      chosenCompany.current = company;
      void run(
        null,
        async (signal) => {
          const token = continuation.current;
          const credentials = kept.current;
          const max = stateRef.current.max;
          if (token) {
            handleResult(await authRequest('/auth/login/totp', { totp_token: token, company }, signal));
          } else if (lastMethod.current === 'password' && credentials?.kind === 'password') {
            const body = { login: credentials.login, password: credentials.password, company };
            handleResult(await authRequest('/auth/login', body, signal));
          } else if (lastMethod.current === 'max' && max) {
            const answer = await authRequest(
              withQuery('/auth/login/max/poll', { token: max.token, company }),
              undefined,
              signal,
            );
            if (typeof answer.status === 'string')
              throw new AuthError(maxExpiredMessage, 'client/max_expired');
            handleResult(answer);
          } else if (lastMethod.current === 'yandex') {
            await startYandex(company);
          } else {
            throw new AuthError(confirmationExpiredMessage, 'client/no_continuation');
          }
        },
        { busyCompany: company },
      );
    },
    [handleResult, run, startYandex],
  );

  // --- MAX polling --------------------------------------------------------------------------------

  const maxPolling =
    state.step === 'provider' && state.provider === 'max' && state.max !== null && !state.busy && visible;
  useEffect(() => {
    const max = stateRef.current.max;
    if (!maxPolling || !max) return;
    const own = new AbortController();
    let timer: ReturnType<typeof setTimeout>;
    const poll = async () => {
      try {
        const answer = await authRequest(
          withQuery('/auth/login/max/poll', { token: max.token }),
          undefined,
          own.signal,
        );
        if (own.signal.aborted) return;
        if (answer.status === 'pending') {
          timer = setTimeout(poll, max.intervalMs);
        } else if (typeof answer.status === 'string') {
          patch({ max: null, error: maxExpiredMessage, invalid: null });
        } else {
          handleResult(answer);
        }
      } catch (error) {
        if (own.signal.aborted || isAbortError(error)) return;
        if (error instanceof AuthError && error.code === networkUnavailableCode) {
          // A short loss of the network does not end the wait.
          patch({ error: error.message });
          timer = setTimeout(poll, max.intervalMs);
          return;
        }
        fail(error, null);
        patch({ max: null });
      }
    };
    timer = setTimeout(poll, max.intervalMs);
    return () => {
      own.abort();
      clearTimeout(timer);
    };
  }, [maxPolling, fail, handleResult]);

  // --- Phone QR -----------------------------------------------------------------------------------

  const phoneApproved = useCallback(
    (result: Record<string, unknown>) => {
      try {
        lastMethod.current = null;
        handleResult(result);
      } catch (error) {
        fail(error, null);
      }
    },
    [fail, handleResult],
  );

  // --- Page start ---------------------------------------------------------------------------------

  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void loadMethods();
    const back = takeYandexReturn(window.location.search);
    if (back.kind === 'link') {
      pageNavigation.replace(back.address);
    } else if (back.kind === 'exchange') {
      pageNavigation.replaceAddress(window.location.pathname + back.search);
      lastMethod.current = 'yandex';
      void run(null, async (signal) => {
        const body: Record<string, string> = { code: back.code, codeVerifier: back.verifier };
        if (back.company) body.company = back.company;
        handleResult(await authRequest('/auth/yandex', body, signal));
      });
    } else if (back.kind === 'failed') {
      pageNavigation.replaceAddress(window.location.pathname + back.search);
      patch({ error: yandexReturnFailedMessage });
    }
  }, [handleResult, loadMethods, run]);

  // Leaving the page cancels what runs.
  useEffect(() => () => cancelRunning(), []);

  const registrationActions = useRegistration({
    state,
    stateRef,
    patch,
    run,
    goTo,
    navigate,
    refuse,
    keptRef: kept,
    identifierRef: identifier,
    handleResult,
    loadMethods,
    startCountdown: countdown.start,
  });

  return {
    state,
    countdownSeconds: countdown.seconds,
    set: patch,
    navigate,
    requestCode,
    verifyCode,
    passwordSignIn,
    requestReset,
    submitTotp,
    submitSecondPassword,
    providerAction,
    chooseCompany,
    phoneApproved,
    registration: registrationActions,
    openProvider: (provider: Provider) => navigate('provider', { provider }),
    toggleRecovery: () => patch({ recovery: !stateRef.current.recovery, code: '', error: '', invalid: null }),
  };
}

export type LoginFlow = ReturnType<typeof useLoginFlow>;
