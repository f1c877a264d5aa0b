// What the password pages say, by variant and by the Service API's answer.
import { NetError, offlineMessage } from '../../api/errors';

export type SetPasswordVariant = 'reset' | 'invite';

export const variantTexts: Record<
  SetPasswordVariant,
  { heading: readonly string[]; text: string; button: string; done: string }
> = {
  reset: {
    heading: ['Новый пароль'],
    text: 'Создайте пароль для входа в Velmo. Ссылка одноразовая и действует ограниченное время.',
    button: 'Сохранить пароль',
    done: 'Пароль обновлен. Войдите с новым паролем.',
  },
  invite: {
    heading: ['Создайте пароль', 'и войдите'],
    text: 'Вас пригласили в компанию в Velmo. Создайте пароль — для входа используется адрес почты.',
    button: 'Создать пароль и войти',
    done: 'Пароль создан. Войдите — для входа используется адрес почты.',
  },
};

export const noTokenMessage = 'Ссылка неполная — в ней нет токена. Откройте ее из письма целиком.';
export const tooShortMessage = 'Пароль должен быть не короче 6 символов.';
export const mismatchMessage = 'Пароли не совпадают.';

const weakTexts: Record<string, string> = {
  too_short: tooShortMessage,
  too_long: 'Пароль слишком длинный — не больше 72 байт.',
  too_common: 'Такой пароль слишком часто встречается. Выберите другой.',
  contains_login: 'Пароль не должен содержать логин или адрес почты.',
};

/** The first refusal of the two typed fields, or null. */
export function passwordProblem(token: string, password: string, repeated: string): string | null {
  if (!token) return noTokenMessage;
  if ([...password].length < 6) return tooShortMessage;
  if (password !== repeated) return mismatchMessage;
  return null;
}

/** The text of a refused answer (its status and body). */
export function refusalText(body: Record<string, unknown>): string {
  const code = typeof body.error === 'string' ? body.error : typeof body.code === 'string' ? body.code : '';
  if (code === 'auth/weak_password') {
    const reason = typeof body.reason === 'string' ? body.reason : '';
    return Object.prototype.hasOwnProperty.call(weakTexts, reason) ? weakTexts[reason] : tooShortMessage;
  }
  if (code === 'auth/invalid_token') {
    return 'Ссылка уже использована или устарела. Запросите новую на странице входа или попросите администратора компании прислать приглашение заново.';
  }
  return 'Не удалось сохранить пароль. Повторите.';
}

/** The text of a call that got no answer, or failed otherwise. */
export function failureText(error: unknown): string {
  if (error instanceof NetError && error.offline) return offlineMessage;
  return 'Не удалось сохранить пароль.';
}
