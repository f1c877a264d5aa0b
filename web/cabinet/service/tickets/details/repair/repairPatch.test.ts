import { describe, expect, it } from 'vitest';
import { ticket } from '../../testFixtures';
import { closePatch } from '../close/useCloseAction';
import { lastHoldReasons, lastRepairLines } from '../report/reportParagraphs';
import { repairPatch } from './repairPatch';

const inWork = ticket('t1', undefined, { status: 'in_progress', completionReport: 'Осмотр' });
const choice = { kind: 'repair' as const, fault: 'Износ\nроликов', stopped: true, waitingForParts: false };

describe('repair patch', () => {
  it('appends the fault and the lift state and keeps the status without waiting for parts', () => {
    const patch = repairPatch(inWork, choice, true);
    expect(patch).toEqual({
      completionReport: 'Осмотр\n\nНужен ремонт: Износ роликов\nЛифт остановлен',
      ticketType: 'repair',
      timelineEventTitle: 'Нужен ремонт: ТР',
    });
  });

  it('pauses the work when waiting for parts, and the hold reads back', () => {
    const patch = repairPatch(
      inWork,
      { ...choice, kind: 'pto', stopped: false, waitingForParts: true },
      true,
    );
    expect(patch).toMatchObject({
      ticketType: 'pto',
      status: 'waiting',
      timelineEventTitle: 'Нужен ремонт: ПТО',
    });
    const report = (patch as { completionReport: string }).completionReport;
    expect(lastRepairLines(report)).toEqual(['Износ роликов', 'Лифт работает']);
    expect(lastHoldReasons(report)).toBe('Ожидание запчастей');
  });

  it.each([
    [
      'not a manager',
      inWork,
      choice,
      false,
      'Перевод в ремонт недоступен. Обновите заявку и проверьте права.',
    ],
    [
      'already a repair',
      { ...inWork, ticketType: 'repair_emergency' },
      choice,
      true,
      'Перевод в ремонт недоступен. Обновите заявку и проверьте права.',
    ],
    [
      'no longer in work',
      { ...inWork, status: 'waiting' },
      choice,
      true,
      'Работы по заявке недоступны для изменения. Обновите ее.',
    ],
    ['blank fault', inWork, { ...choice, fault: ' \n ' }, true, 'Укажите неисправность и вид ремонта.'],
  ])('refuses: %s', (_name, fresh, picked, manage, refusal) => {
    expect(repairPatch(fresh, picked, manage)).toEqual({ refusal });
  });
});

describe('close patch', () => {
  it('closes with the entry appended and the keys joined', () => {
    const fresh = { ...inWork, completionReportMediaUrls: ['a'] };
    expect(closePatch(fresh, { text: 'Готово', keys: ['a', 'b'] }, true)).toEqual({
      status: 'completed',
      completionReport: 'Осмотр\n\nГотово',
      completionReportMediaUrls: ['a', 'b'],
    });
    expect(closePatch(fresh, { text: '', keys: [] }, true)).toEqual({ status: 'completed' });
  });

  it('re-checks the fresh copy', () => {
    expect(closePatch({ ...inWork, status: 'completed' }, { text: 'x', keys: [] }, true)).toEqual({
      refusal: 'Заявка больше недоступна для завершения. Обновите ее.',
    });
    expect(
      closePatch({ ...inWork, ticketType: 'stuck', completionReport: '' }, { text: '', keys: [] }, true),
    ).toEqual({
      refusal: 'Не указано время застревания. Укажите его в сведениях заявки.',
    });
    // Not a manager and not assigned: someone else took it.
    expect(closePatch({ ...inWork, assignedMechanicId: 'other' }, { text: 'x', keys: [] }, false)).toEqual({
      refusal: 'Заявка больше недоступна для завершения. Обновите ее.',
    });
  });
});
