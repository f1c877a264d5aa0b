import { describe, expect, it } from 'vitest';
import { normalizeTicket, type Ticket } from './ticketRecord';
import {
  cardDateLabel,
  compactProgress,
  completionTime,
  creatableKindOf,
  displayStage,
  displayStageLabels,
  displayStageTones,
  durationLabel,
  progressStep,
  progressTrack,
  sourceCardLabel,
  sourceDetailsLabel,
  statusLabel,
  ticketTypeLabel,
  timelineLook,
  timelineTitle,
} from './vocabulary';

const ticket = (fields: Partial<Ticket>): Ticket =>
  normalizeTicket({
    id: 't1',
    shortId: '7',
    status: 'new',
    ticketType: 'emergency',
    createdAt: '2026-03-05T10:00:00Z',
    updatedAt: '2026-03-05T10:00:00Z',
    ...fields,
  });

const minutes = (n: number) => n * 60_000;

describe('ticket record', () => {
  it('rewrites the older in-progress status and makes ids and lists safe to read', () => {
    const t = normalizeTicket({ id: 12, status: 'inProgress', assignedMechanicId: 5, photos: null });
    expect(t).toMatchObject({
      id: '12',
      status: 'in_progress',
      assignedMechanicId: '5',
      photos: [],
      timeline: [],
    });
  });
});

describe('kinds, statuses and sources', () => {
  it.each([
    ['stuck', 'Застревание', 'stuck'],
    ['malfunction', 'Неисправность', 'emergency'],
    ['repair', 'Текущий ремонт (ТР)', null],
    ['something_new', 'something_new', null],
  ])('%s reads "%s" and counts as creatable %s', (type, label, creatable) => {
    expect(ticketTypeLabel(type)).toBe(label);
    expect(creatableKindOf(type)).toBe(creatable);
  });

  it.each([
    [{ status: 'in_progress', fieldStage: 'enRoute' }, 'В пути'],
    [{ status: 'in_progress' }, 'В работе'],
    [{ status: 'waiting', fieldStage: 'onSite' }, 'Ожидание'],
    [{ status: 'proposed' }, 'На проверку'],
  ])('status %o reads "%s"', (fields, label) => {
    expect(statusLabel(ticket(fields as Partial<Ticket>))).toBe(label);
  });

  it.each([
    ['resident_bot', 'Иван', 'Чат-бот', 'Чат-бот жителя'],
    ['qr_code', null, 'Заявка по QR-коду', null],
    ['email', null, 'Из письма', 'Письмо'],
    ['manual', 'Марина Ковалева', 'Марина Ковалева', null],
    ['manual', '  ', 'Не указан', null],
  ])('source %s with creator %s', (source, creatorName, card, details) => {
    expect(sourceCardLabel({ source, creatorName })).toBe(card);
    expect(sourceDetailsLabel(source)).toBe(details);
  });
});

describe('display stage and progress', () => {
  it.each([
    [{ status: 'proposed' }, 'pendingReview', null],
    [{ status: 'new' }, 'newTicket', 1],
    [{ status: 'new', assignedMechanicName: 'Сергей Петров' }, 'assigned', 1],
    [{ status: 'in_progress' }, 'inProgress', 2],
    [{ status: 'in_progress', fieldStage: 'enRoute' }, 'inProgress', 3],
    [{ status: 'waiting', fieldStage: 'onSite' }, 'waitingForParts', 4],
    [{ status: 'completed' }, 'completed', 5],
    [{ status: 'archived' }, 'closed', 5],
  ])('%o is %s at step %s', (fields, stage, step) => {
    const t = ticket(fields as Partial<Ticket>);
    expect(displayStage(t)).toBe(stage);
    expect(progressStep(t)).toBe(step);
  });

  it('labels and tones every stage', () => {
    expect(Object.values(displayStageLabels)).toEqual([
      'На проверку',
      'Новая',
      'Новая',
      'В работе',
      'Ожидание',
      'Выполнена',
      'В архиве',
    ]);
    expect(Object.values(displayStageTones)).toEqual([
      'archived',
      'new',
      'new',
      'progress',
      'waiting',
      'completed',
      'archived',
    ]);
  });

  it('takes the completion time from the latest completed event, else the start time', () => {
    const timeline = [
      { id: 'a', type: 'completed', timestamp: '2026-03-05T11:00:00Z' },
      { id: 'b', type: 'statusChanged', timestamp: '2026-03-05T13:00:00Z' },
      { id: 'c', type: 'completed', timestamp: '2026-03-05T12:00:00Z' },
    ];
    const resolutionTime = '2026-03-05T10:30:00Z';
    expect(completionTime(ticket({ status: 'completed', timeline, resolutionTime }))).toBe(
      '2026-03-05T12:00:00Z',
    );
    expect(completionTime(ticket({ status: 'archived', resolutionTime }))).toBe(resolutionTime);
    expect(completionTime(ticket({ status: 'in_progress', timeline, resolutionTime }))).toBeNull();
    const track = progressTrack(ticket({ status: 'in_progress', fieldStage: 'enRoute' }))!;
    expect(track.map((s) => [s.done, s.current])).toEqual([
      [true, false],
      [true, false],
      [true, true],
      [false, false],
      [false, false],
    ]);
  });

  const now = Date.parse('2026-03-05T12:00:00Z');
  it.each([
    ['new, waiting', { status: 'new' }, 'Этап 1 из 5', ['ждет 2 ч'], true],
    ['stage differs from the status', { status: 'in_progress' }, 'Принята · 2 из 5', [], false],
    ['stage is the status', { status: 'in_progress', fieldStage: 'onSite' }, 'Этап 4 из 5', [], false],
    ['waiting shows the step alone', { status: 'waiting', fieldStage: 'enRoute' }, 'В пути', [], false],
    [
      'open stop counts downtime',
      { status: 'in_progress', ticketType: 'stopped', eventTime: '2026-03-05T11:35:00Z' },
      'Принята · 2 из 5',
      ['25 мин простоя'],
      true,
    ],
    [
      'finished stop: downtime and start',
      {
        status: 'archived',
        ticketType: 'stuck',
        eventTime: '2026-03-05T09:00:00Z',
        resolutionTime: '2026-03-05T10:05:00Z',
      },
      'Выполнена · 5 из 5',
      ['простой 1 ч 5 мин', /^Запуск \d\d:05$/],
      false,
    ],
  ])('compact: %s', (_, fields, stage, keyTimes, live) => {
    const compact = compactProgress(ticket(fields as Partial<Ticket>), now)!;
    expect(compact.stage).toBe(stage);
    expect(compact.keyTimes).toEqual(
      keyTimes.map((k) => (typeof k === 'string' ? k : expect.stringMatching(k))),
    );
    expect(compact.live).toBe(live);
  });
});

describe('durations and card dates', () => {
  it.each([
    [-5, '0 мин'],
    [minutes(59) + 59_000, '59 мин'],
    [minutes(60), '1 ч'],
    [minutes(135), '2 ч 15 мин'],
  ])('%d ms is "%s"', (ms, label) => {
    expect(durationLabel(ms)).toBe(label);
  });

  it.each([
    [new Date(2026, 2, 5, 9, 7), 'Сегодня, 09:07'],
    [new Date(2026, 2, 4, 23, 59), 'Вчера, 23:59'],
    [new Date(2026, 0, 15, 8, 0), '15 января, 08:00'],
    [new Date(2025, 11, 31, 8, 0), '31 декабря 2025, 08:00'],
  ])('%s reads "%s"', (date, label) => {
    expect(cardDateLabel(date.toISOString(), new Date(2026, 2, 5, 18, 0))).toBe(label);
  });
});

describe('timeline', () => {
  it.each([
    ['created', 'Ticket created', 'Заявка создана'],
    ['statusChanged', 'In Progress', 'Взята в работу'],
    ['statusChanged', 'Awaiting parts', 'Ожидание запчастей'],
    ['statusChanged', 'Auto archived after 24 hours', 'Автоархивировано через 24 часа'],
    ['statusChanged', 'Added to report', 'Добавлена запись в отчет'],
    ['statusChanged', '  Свой заголовок ', 'Свой заголовок'],
    ['statusChanged', '', 'Изменен статус'],
    ['somethingElse', null, 'Событие'],
    ['somethingElse', ' Перенесена ', 'Перенесена'],
  ])('%s "%s" is shown as "%s"', (type, title, shown) => {
    expect(timelineTitle({ type, title })).toBe(shown);
  });

  it('marks only completion as success', () => {
    expect(timelineLook('completed')).toEqual({ icon: 'check', tone: 'done', success: true });
    expect(timelineLook('statusChanged')).toEqual({ icon: 'arrow-right', tone: 'status', success: false });
  });
});
