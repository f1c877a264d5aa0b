// The maintenance screens' error texts: the server's English reason phrase chooses a fixed Russian text.
import { NetError } from '../../../core/api';

const phrases: readonly (readonly [string, string])[] = [
  ['already closed', 'Запись уже закрыта — заполненную строку не переписывают'],
  ['only a planned record', 'Править можно только запланированную запись'],
  ['cannot return to planned', 'Закрытую запись нельзя вернуть в план — только аннулировать'],
  ['voided', 'Запись аннулирована'],
  ['records per request', 'Слишком много записей за один раз'],
  ['own visit only', 'Только свой выезд'],
  ['inside the month', 'Только внутри месяца'],
  ['not before today', 'Перенос только вперед — не раньше сегодня.'],
  ['moves the date only', 'Своим правом можно перенести только дату'],
  ['no occurrence', 'В этом месяце работ по плану нет'],
  ['already completed', 'Работа уже выполнена'],
  ['must belong to one object', 'Лифты должны быть из одного дома'],
  ['must belong to the object', 'Лифты должны относиться к этому дому'],
  ['unknown mechanic', 'Механик не найден'],
  ['unknown asset', 'Лифт не найден'],
  ['selector is empty', 'Не выбрано, к чему применять график'],
  ['nothing to preview', 'Правило ничего не меняет'],
];

const invalidText = 'Проверьте введенные данные';
const forbiddenText = 'Нет доступа к этому разделу';
const serverText = 'Сервер не смог обработать запрос';

function bodyField(data: unknown, name: string): string {
  if (typeof data !== 'object' || data === null) return '';
  const value = (data as Record<string, unknown>)[name];
  return typeof value === 'string' ? value : '';
}

/** The server's reason of a failure: `error`, else `message` of its body, else the error's message. */
export function maintenanceErrorReason(failure: unknown): string {
  const data = failure instanceof NetError ? failure.data : undefined;
  const text =
    bodyField(data, 'error').trim() ||
    bodyField(data, 'message').trim() ||
    (failure instanceof Error ? failure.message : typeof failure === 'string' ? failure : '');
  return text.trim();
}

/** The Russian text for a failed maintenance call; `fallback` when nothing fits. */
export function maintenanceErrorText(failure: unknown, fallback: string): string {
  const text = maintenanceErrorReason(failure);
  const lower = text.toLowerCase();
  if (text) {
    for (const [phrase, message] of phrases) if (lower.includes(phrase)) return message;
    if (lower.includes('create failed') || lower.includes('update failed')) return fallback;
    if (lower.includes('invalid') || lower.includes('valid uuid')) return invalidText;
    if (lower.startsWith('forbidden')) return forbiddenText;
    if (text === 'internal') return serverText;
    if (/[\u0400-\u04FF]/.test(text)) return text;
  }
  const status = failure instanceof NetError ? failure.status : 0;
  if (status === 403) return forbiddenText;
  if (status === 400 || status === 422) return invalidText;
  if (status >= 500) return serverText;
  return fallback;
}
