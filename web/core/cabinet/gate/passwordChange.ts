// The checks of a first own password that replaces the one the administrator issued.

export interface PasswordChangeInput {
  issued: string;
  next: string;
  repeat: string;
}

export type PasswordChangeField = 'issued' | 'next' | 'repeat';

export const minPasswordLength = 6;

/** The first problem of the input, with the field it belongs to, or null when it may be sent. */
export function passwordChangeProblem(
  input: PasswordChangeInput,
): { field: PasswordChangeField; message: string } | null {
  if (input.next.length < minPasswordLength) {
    return { field: 'next', message: 'Новый пароль должен содержать не менее 6 символов.' };
  }
  if (input.repeat !== input.next) return { field: 'repeat', message: 'Пароли не совпадают.' };
  if (input.next === input.issued) {
    return { field: 'next', message: 'Новый пароль должен отличаться от выданного.' };
  }
  return null;
}

/** The text of a refused change. */
export function passwordChangeFailure(code: string | undefined, message: string | undefined): string {
  if (code === 'invalid_current_password') return 'Выданный пароль введен неверно.';
  return message || 'Не удалось сохранить пароль.';
}
