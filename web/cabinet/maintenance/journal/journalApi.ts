// The journal's own calls: the printed journal and the set-up summary of the journals.
import { api, downloadFile } from '../../../core/api';
import { exportErrorText, journalFileName } from '../../../core/journals';
import { NetError } from '../../../core/api';
import { maintenanceErrorText } from '../shared/maintenanceErrorText';

export interface JournalSetup {
  configured: boolean;
  liftsWithoutCycle: number;
  housesWithoutMechanic: number;
}

export interface MaintenanceExport {
  from: string;
  to: string;
  journalNumber?: string;
  objectId?: string | null;
  liftId?: string | null;
}

/** The request body: a chosen lift wins over the object. */
export function exportBody(request: MaintenanceExport): Record<string, unknown> {
  const number = request.journalNumber?.trim();
  return {
    format: 'pdf',
    ...(number ? { journalNumber: number } : {}),
    ...(request.liftId
      ? { liftIds: [request.liftId] }
      : request.objectId
        ? { objectId: request.objectId }
        : {}),
    from: request.from,
    to: request.to,
  };
}

/** A 404 means nothing to print; other failures read as the maintenance screens' texts. */
export function maintenanceExportError(failure: unknown): string {
  if (failure instanceof NetError && failure.status === 404) {
    const text = exportErrorText(failure);
    return text.startsWith('Выполненных') ? text : 'За выбранный период записей нет';
  }
  return maintenanceErrorText(failure, 'Не удалось выгрузить журнал');
}

export const journalApi = {
  async exportJournal(request: MaintenanceExport): Promise<void> {
    try {
      await downloadFile('/maintenance/export', {
        body: exportBody(request),
        filename: journalFileName(request.journalNumber, 'Журнал ТО.pdf'),
      });
    } catch (failure) {
      // The dialog shows the message of what it is given.
      throw new Error(maintenanceExportError(failure));
    }
  },
  async setup(signal?: AbortSignal): Promise<JournalSetup> {
    const answer = await api.get<{ setup?: Partial<JournalSetup> }>('/journals/summary', undefined, signal);
    return {
      configured: answer?.setup?.configured ?? true,
      liftsWithoutCycle: answer?.setup?.liftsWithoutCycle ?? 0,
      housesWithoutMechanic: answer?.setup?.housesWithoutMechanic ?? 0,
    };
  },
};
