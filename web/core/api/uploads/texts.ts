// Failure texts of uploads. Texts shared with every other call (offline, session expired) come
// from the client core.

export const uploadOfflineMessage = 'Не удалось загрузить файл: нет соединения с сервером.';
export const unreadableAnswerMessage = 'Не удалось разобрать ответ загрузки.';
export const cancelledMessage = 'Отменено';
export const partSessionExpiredMessage = 'Сессия истекла.';
export const noSessionMessage = 'Сервер не начал загрузку.';
export const noKeyMessage = 'Сервер не вернул ключ файла.';

export const uploadFailedMessage = (status: number) => `Загрузка не удалась (${status}).`;
export const partFailedMessage = (part: number, status: number) => `Часть ${part} не загружена (${status}).`;

/** The error an upload rejects with after `abort`. */
export function abortError(): DOMException {
  return new DOMException(cancelledMessage, 'AbortError');
}
