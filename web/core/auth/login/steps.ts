// The steps of the sign-in page and what each shows above and below its form. The registration
// steps share this machine; their views come with registration.

export type SignInStep =
  'email' | 'code' | 'password' | 'reset' | 'resetSent' | 'totp' | 'company' | 'provider' | 'secondPassword';

export type RegistrationStep = 'role' | 'signupEmail' | 'signupCode' | 'register' | 'done';

export type Step = SignInStep | RegistrationStep;

export type Provider = 'yandex' | 'max' | 'passkey';

export const providerNames: Record<Exclude<Provider, 'passkey'>, string> = {
  yandex: 'Яндекс ID',
  max: 'MAX',
};

export const stepHeadings: Record<Step, string> = {
  email: 'Вход в кабинет Velmo',
  code: 'Код из письма',
  password: 'Вход по паролю',
  reset: 'Восстановление пароля',
  resetSent: 'Письмо для восстановления',
  totp: 'Подтверждение входа',
  company: 'Выбор компании',
  provider: 'Другой способ входа',
  secondPassword: 'Дополнительный пароль',
  role: 'Выбор роли',
  signupEmail: 'Регистрация',
  signupCode: 'Подтверждение почты',
  register: 'Подключение компании',
  done: 'Аккаунт создан',
};

export interface DescriptionContext {
  email: string;
  recovery: boolean;
  provider: Provider;
  /** The hint the account's owner left for the additional password. */
  hint: string;
  /** Label of the chosen registration role. */
  roleLabel: string;
}

/** The line under the heading; null when the step has none. */
export function stepDescription(step: Step, c: DescriptionContext): string | null {
  switch (step) {
    case 'email':
      return 'Вход по коду из письма. Укажите почту аккаунта Velmo.';
    case 'code':
      return `Если такой аккаунт существует, код отправлен на ${c.email}.`;
    case 'reset':
      return 'Ссылка для восстановления придет на почту.';
    case 'resetSent':
      return `Если такой аккаунт существует, ссылка отправлена на ${c.email}.`;
    case 'totp':
      return c.recovery
        ? 'Введите один из сохраненных кодов восстановления.'
        : 'Введите код из приложения для двухфакторной аутентификации.';
    case 'company':
      return 'Выберите компанию для входа.';
    case 'provider':
      return c.provider === 'passkey'
        ? 'Вход с помощью ключа доступа на устройстве.'
        : `${providerNames[c.provider]} должен быть связан с аккаунтом Velmo.`;
    case 'secondPassword':
      return c.hint
        ? `Аккаунт защищен дополнительным паролем. Подсказка: ${c.hint}`
        : 'Аккаунт защищен дополнительным паролем.';
    case 'role':
      return 'От роли зависят доступные разделы.';
    case 'signupEmail':
      return c.roleLabel;
    case 'signupCode':
      return `Код отправлен на ${c.email}.`;
    case 'done':
      return 'Доступ к компании появится после приглашения.';
    default:
      return null;
  }
}

/** Which prompt sits below the form: none, the way to registration, or the way back to signing in. */
export function footerPrompt(step: Step): 'none' | 'register' | 'signIn' {
  if (step === 'code' || step === 'totp' || step === 'signupCode' || step === 'done') return 'none';
  if (step === 'role' || step === 'signupEmail' || step === 'register') return 'signIn';
  return 'register';
}

/** What the phone panel says when the form is not on its first step. */
export function panelNotice(step: Step): { title: string; text: string; action: string } {
  if (step === 'password') {
    return {
      title: 'Вход по паролю',
      text: 'Пароль вводится слева. Для входа с телефона можно вернуться к QR-коду.',
      action: 'Войти по QR-коду',
    };
  }
  if (step === 'code') {
    return {
      title: 'Вход по коду',
      text: 'Код из письма вводится в форме слева.',
      action: 'Войти по QR-коду',
    };
  }
  return {
    title: 'Вход через форму',
    text: 'Продолжите в форме слева. Для входа по QR-коду вернитесь на первый шаг.',
    action: 'Вернуться ко входу',
  };
}

const emailShape = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** Local part, at-sign, a domain with a dot, no spaces. */
export function isEmailShaped(value: string): boolean {
  return emailShape.test(value);
}

export const emailAskMessage = 'Введите адрес почты, например ivan@company.ru.';

/** "{minutes}:{ss}" of the seconds left. */
export function countdownText(seconds: number): string {
  const s = Math.max(0, Math.ceil(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}
