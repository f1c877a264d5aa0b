// The registration steps of the sign-in page: role, e-mail and password, the e-mailed code, connecting a
// company by its INN. They share the sign-in page's state, its one running request and its kept credentials.
import { useCallback, useEffect, useRef, type MutableRefObject } from 'react';
import { isAbortError } from '../../api/errors';
import type { SignInMethods } from '../sessionTypes';
import { AuthError, authRequest, withQuery } from '../signin/authRequest';
import {
  innInput,
  isValidInn,
  lookupOutcome,
  requisitesOf,
  signupProblem,
  type CompanyRequisites,
  type RegistrationRole,
} from './registrationRules';
import { emailAskMessage, isEmailShaped, type Step } from './steps';
import type { FieldKey, FormState, KeptCredentials, Patch } from './useLoginFlow';

export interface RegistrationFields {
  role: RegistrationRole;
  name: string;
  companyName: string;
  inn: string;
  head: string;
  requisites: CompanyRequisites | null;
  /** The line a successful INN lookup leaves in the form. */
  lookupNote: string;
}

export const emptyRegistration: RegistrationFields = {
  role: 'staff',
  name: '',
  companyName: '',
  inn: '',
  head: '',
  requisites: null,
  lookupNote: '',
};

export const unavailableMessage = 'Регистрация сейчас недоступна. Повторите позже.';
export const companyUnavailableMessage = 'Регистрация компании сейчас недоступна. Повторите позже.';
export const nameAskMessage = 'Укажите имя и фамилию.';
export const companyAskMessage = 'Укажите имя, название компании и ИНН организации или ИП.';
export const innAskMessage = 'Введите ИНН организации или ИП.';
export const lookupFailedMessage = 'Не удалось найти реквизиты. Данные можно заполнить вручную.';
export const credentialsLostMessage = 'Время подтверждения истекло. Войдите заново.';
export const lookupDelayMs = 600;

const sixDigits = /^\d{6}$/;

interface FlowParts {
  state: FormState;
  stateRef: MutableRefObject<FormState>;
  patch(p: Patch): void;
  run(field: FieldKey | null, action: (signal: AbortSignal) => Promise<void>, extra?: Patch): Promise<void>;
  goTo(step: Step, extra?: Patch): void;
  navigate(step: Step, extra?: Patch): void;
  refuse(message: string, field: FieldKey | null): void;
  keptRef: MutableRefObject<KeptCredentials>;
  identifierRef: MutableRefObject<string>;
  handleResult(result: Record<string, unknown>, target?: string): void;
  loadMethods(): Promise<SignInMethods>;
  startCountdown(): void;
}

export function useRegistration(parts: FlowParts) {
  const {
    state,
    stateRef,
    patch,
    run,
    goTo,
    navigate,
    refuse,
    keptRef,
    identifierRef,
    handleResult,
    loadMethods,
  } = parts;
  const { startCountdown } = parts;
  const lookedUp = useRef('');
  const lookup = useRef<AbortController | null>(null);

  const continueRegistration = useCallback(() => {
    void loadMethods().then((methods) => {
      const role = stateRef.current.role;
      if (methods.emailRegistration && (role === 'staff' || methods.companyCreation)) {
        navigate('signupEmail', { role });
      } else {
        refuse(unavailableMessage, null);
      }
    });
  }, [loadMethods, navigate, refuse, stateRef]);

  const sendSignupCode = useCallback(
    (email: string, signal: AbortSignal) => authRequest('/auth/register/send-code', { email }, signal),
    [],
  );

  const submitSignupEmail = useCallback(() => {
    const s = stateRef.current;
    const email = s.email.trim();
    if (!isEmailShaped(email)) return refuse(emailAskMessage, 'email');
    if (s.role === 'company' && !s.methods?.companyCreation) return refuse(companyUnavailableMessage, null);
    if (!s.name.trim()) return refuse(nameAskMessage, 'name');
    const problem = signupProblem(s.password);
    if (problem) return refuse(problem, 'password');
    void run('email', async (signal) => {
      await authRequest('/auth/register/check-email', { email }, signal);
      await sendSignupCode(email, signal);
      startCountdown();
      goTo('signupCode', { email });
    });
  }, [goTo, refuse, run, sendSignupCode, startCountdown, stateRef]);

  const resendSignupCode = useCallback(() => {
    const email = stateRef.current.email.trim();
    void run(null, async (signal) => {
      await sendSignupCode(email, signal);
      startCountdown();
    });
  }, [run, sendSignupCode, startCountdown, stateRef]);

  const submitSignupCode = useCallback(
    (typed?: string) => {
      const s = stateRef.current;
      const code = typed ?? s.code;
      if (!sixDigits.test(code)) return refuse('Введите код подтверждения.', 'code');
      const email = s.email.trim();
      const password = s.password;
      void run('code', async (signal) => {
        await authRequest('/auth/register', { email, password, code, name: s.name.trim() }, signal);
        if (stateRef.current.role === 'company') {
          // The new account's own credentials create its company on the next step; they stay out of view.
          keptRef.current = { kind: 'password', login: email, password };
          goTo('register', { password: '', head: stateRef.current.head });
        } else {
          keptRef.current = null;
          goTo('done', { password: '' });
        }
      });
    },
    [goTo, keptRef, refuse, run, stateRef],
  );

  /** Looks the INN up; `asked`: the button was pressed (an invalid INN is then named). */
  const lookupInn = useCallback(
    async (asked: boolean) => {
      const inn = stateRef.current.inn;
      if (!isValidInn(inn)) {
        if (asked) refuse(innAskMessage, 'inn');
        return;
      }
      lookup.current?.abort();
      const own = new AbortController();
      lookup.current = own;
      lookedUp.current = inn;
      patch({ error: '', invalid: null, lookupNote: '' });
      try {
        const answer = await authRequest(
          withQuery('/auth/company/requisites', { inn }),
          undefined,
          own.signal,
        );
        if (own.signal.aborted) return;
        const requisites = requisitesOf(answer);
        if (!requisites) throw new AuthError(lookupFailedMessage, 'client/no_requisites');
        const outcome = lookupOutcome(requisites);
        patch({
          requisites,
          companyName: requisites.short_name ?? requisites.legal_name ?? stateRef.current.companyName,
          head: requisites.director_full_name ?? stateRef.current.head,
          lookupNote: outcome.tone === 'ok' ? outcome.text : '',
          error: outcome.tone === 'error' ? outcome.text : '',
          invalid: outcome.tone === 'error' ? 'inn' : null,
        });
      } catch (error) {
        if (own.signal.aborted || isAbortError(error)) return;
        const code = error instanceof AuthError ? error.code : '';
        patch({
          error: code === 'selfserve/inn_required' ? 'Проверьте ИНН.' : lookupFailedMessage,
          invalid: 'inn',
          errorId: stateRef.current.errorId + 1,
        });
      } finally {
        if (lookup.current === own) lookup.current = null;
      }
    },
    [patch, refuse, stateRef],
  );

  // A valid INN that differs from the last one looked up is looked up once typing has paused.
  useEffect(() => {
    if (state.step !== 'register' || !isValidInn(state.inn) || state.inn === lookedUp.current) return;
    const timer = setTimeout(() => void lookupInn(false), lookupDelayMs);
    return () => clearTimeout(timer);
  }, [state.step, state.inn, lookupInn]);

  useEffect(() => () => lookup.current?.abort(), []);

  const createCompany = useCallback(() => {
    const s = stateRef.current;
    const name = s.name.trim();
    const companyName = s.companyName.trim();
    if (!name || !companyName || !isValidInn(s.inn)) {
      return refuse(companyAskMessage, !name ? 'name' : !companyName ? 'companyName' : 'inn');
    }
    const credentials = keptRef.current;
    if (!credentials) return refuse(credentialsLostMessage, null);
    const body: Record<string, unknown> =
      credentials.kind === 'password'
        ? { login: credentials.login, password: credentials.password }
        : { email: credentials.email, email_code: credentials.code };
    Object.assign(body, {
      full_name: name,
      company_name: companyName,
      inn: s.inn,
      head_full_name: s.head.trim(),
    });
    // Requisites found for another INN than the one now typed are not this company's.
    if (s.requisites && s.requisites.inn === s.inn) body.requisites = s.requisites;
    identifierRef.current = credentials.kind === 'password' ? credentials.login : credentials.email;
    void run(null, async (signal) => {
      handleResult(await authRequest('/auth/create-company', body, signal), '/cabinet/');
    });
  }, [handleResult, identifierRef, keptRef, refuse, run, stateRef]);

  return {
    chooseRole: (role: RegistrationRole) => patch({ role, error: '', invalid: null }),
    continueRegistration,
    submitSignupEmail,
    resendSignupCode,
    submitSignupCode,
    setInn: (typed: string) => patch({ inn: innInput(typed), lookupNote: '' }),
    lookupInn: () => void lookupInn(true),
    createCompany,
  };
}
