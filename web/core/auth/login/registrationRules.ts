// Rules of the registration form that need no request.

export type RegistrationRole = 'staff' | 'company';

export const roleLabels: Record<RegistrationRole, string> = {
  staff: 'Сотрудник организации',
  company: 'Подключить компанию',
};

/** Company requisites as the INN lookup returns them and company creation takes them back. */
export interface CompanyRequisites {
  inn: string;
  legal_name: string | null;
  short_name: string | null;
  kpp: string | null;
  ogrn: string | null;
  legal_address: string | null;
  director_full_name: string | null;
  director_post: string | null;
  status: string | null;
}

export const passwordMaxBytes = 72;

export const utf8Bytes = (text: string) => new TextEncoder().encode(text).length;

/** The two rules the password field shows, each met or not. */
export function passwordRules(password: string): { text: string; met: boolean }[] {
  return [
    { text: 'Не менее 6 символов. Можно только цифры', met: [...password].length >= 6 },
    { text: 'Не более 72 байт в UTF-8', met: password !== '' && utf8Bytes(password) <= passwordMaxBytes },
  ];
}

/** The first refusal of the registration step's fields, or null when they may be sent. */
export function signupProblem(password: string): string | null {
  if ([...password].length < 6) return 'Пароль должен содержать не менее 6 символов.';
  if (utf8Bytes(password) > passwordMaxBytes)
    return 'Пароль слишком длинный. Используйте более короткий пароль.';
  return null;
}

/** Only digits, at most twelve: what the INN field keeps of what was typed. */
export const innInput = (typed: string) => typed.replace(/\D/g, '').slice(0, 12);

/** An organisation has ten digits, a sole trader twelve. */
export const isValidInn = (inn: string) => /^(\d{10}|\d{12})$/.test(inn);

const text = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);

/** The requisites of a lookup answer; null when the answer carries none. */
export function requisitesOf(answer: Record<string, unknown>): CompanyRequisites | null {
  const inn = text(answer.inn);
  if (!inn) return null;
  return {
    inn,
    legal_name: text(answer.legal_name),
    short_name: text(answer.short_name),
    kpp: text(answer.kpp),
    ogrn: text(answer.ogrn),
    legal_address: text(answer.legal_address),
    director_full_name: text(answer.director_full_name),
    director_post: text(answer.director_post),
    status: text(answer.status),
  };
}

/** What the form says after a lookup found requisites: the tone and the text. */
export function lookupOutcome(requisites: CompanyRequisites): { tone: 'error' | 'ok'; text: string } {
  if (requisites.status === 'LIQUIDATED')
    return { tone: 'error', text: 'Деятельность прекращена. Проверьте ИНН.' };
  if (requisites.legal_address) return { tone: 'ok', text: 'Реквизиты заполнены. Проверьте данные.' };
  return { tone: 'ok', text: 'Данные заполнены. Юридический адрес можно указать вручную.' };
}
