// What the join page says for the answers of its calls.
import { AuthError } from '../signin/authRequest';

const codeTexts: Record<string, string> = {
  unknown_code: 'Ссылка больше не действует. Новую ссылку выдает руководитель компании.',
  'team_link/access_disabled': 'Доступ отключен. Восстановить его может администратор компании.',
  'auth/code_resend_too_soon': 'Код уже отправлен. Дождитесь письма или повторите отправку через минуту.',
  'auth/invalid_code': 'Код неверный или истек. Проверьте код или получите новый.',
  invalid_credentials: 'Код неверный или истек. Получите новый.',
  platform_operator: 'Аккаунт штаба нельзя подключить к команде компании.',
};

export const noInvitationMessage = 'В ссылке нет приглашения. Полную ссылку выдает руководитель компании.';
export const detailsAskMessage = 'Укажите имя, фамилию и почту.';
export const codeAskMessage = 'Введите шесть цифр кода.';
export const continueElsewhereMessage = 'Доступ создан. Продолжите вход через страницу входа.';
export const joinedPrefix = 'Доступ к компании создан. ';

export function joinErrorText(error: unknown): string {
  if (error instanceof AuthError) {
    if (Object.prototype.hasOwnProperty.call(codeTexts, error.code)) return codeTexts[error.code];
    if (error.message) return error.message;
  }
  return 'Не удалось продолжить. Проверьте сеть и повторите.';
}

/** The team link's token from an address fragment ("#token=…"); empty when there is none. */
export function tokenOfFragment(hash: string): string {
  return new URLSearchParams(hash.replace(/^#/, '')).get('token')?.trim() ?? '';
}
