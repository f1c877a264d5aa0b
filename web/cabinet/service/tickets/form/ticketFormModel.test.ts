import { describe, expect, it } from 'vitest';
import {
  emptyValues,
  liftOptionLabel,
  localTimeText,
  parseEventTime,
  submitProblem,
  texts,
  ticketBody,
  valuesOfBody,
  type FormLoads,
  type FormValues,
} from './ticketFormModel';

const now = new Date(2026, 11, 16, 10, 30, 45);
const objects = [
  { id: 'o1', title: 'ул. Ленина, 5' },
  { id: 'o2', title: 'пр. Мира, 12' },
];
const lifts = [
  { id: 'l1', location: 'Подъезд 1', modelName: 'ПП-0411', factoryNumber: '7731', registrationNumber: 'Р-1' },
  { id: 'l2', location: null, modelName: null, factoryNumber: null, registrationNumber: 'Р-2' },
];
const loaded: FormLoads = { objects, lifts, loading: false, liftsFailed: false };
const filled: FormValues = {
  ...emptyValues,
  objectId: 'o1',
  kind: 'emergency',
  description: '  Скрежет при закрытии дверей  ',
};

describe('submitProblem', () => {
  // Each row breaks one thing more than the row below fixes, so the order of the checks shows.
  it.each<[string, Partial<FormValues>, Partial<FormLoads>, string | null]>([
    ['nothing filled', { objectId: '', description: '', kind: '' }, {}, texts.missing],
    ['a blank description', { description: '   ' }, { loading: true }, texts.missing],
    ['no object, kind missing too', { objectId: '' }, {}, texts.missing],
    ['no kind while lifts still load', { kind: '' }, { lifts: null, loading: true }, texts.noKind],
    ['an object not among the loaded', { objectId: 'gone' }, {}, texts.checkObject],
    ['lifts still loading', {}, { loading: true, lifts: null }, texts.checkObject],
    ['lifts failed', {}, { liftsFailed: true, lifts: null }, texts.checkObject],
    ['a lift not among the loaded', { liftId: 'l9' }, {}, texts.checkObject],
    [
      'a future time with lifts loading',
      { kind: 'stuck', eventText: '16.12.2026 10:31' },
      { loading: true },
      texts.checkObject,
    ],
    ['a minute in the future', { kind: 'stuck', eventText: '16.12.2026 10:31' }, {}, texts.futureTime],
    ['a time that does not parse', { kind: 'stopped', eventText: '32.12.2026 10:00' }, {}, texts.futureTime],
    ['the current minute', { kind: 'stuck', eventText: '16.12.2026 10:30' }, {}, null],
    ['a future time on a kind without time', { kind: 'emergency', eventText: '17.12.2026 10:00' }, {}, null],
    ['an empty time on an incident', { kind: 'stopped', eventText: ' ' }, {}, null],
    ['a chosen lift', { liftId: 'l2' }, {}, null],
  ])('%s', (_, values, loads, expected) => {
    expect(submitProblem({ ...filled, ...values }, { ...loaded, ...loads }, now)).toBe(expected);
  });
});

describe('ticketBody', () => {
  it('names the object and lift and trims the description', () => {
    const body = ticketBody({ ...filled, liftId: 'l1' }, loaded, null, now);
    expect(body).toEqual({
      objectId: 'o1',
      objectName: 'ул. Ленина, 5',
      liftId: 'l1',
      liftName: 'Подъезд 1',
      liftNumber: '7731',
      description: 'Скрежет при закрытии дверей',
      ticketType: 'emergency',
      assignedMechanicId: null,
      assignedMechanicName: null,
      eventTime: null,
    });
  });

  it('takes the registration number and no name from a lift without location, model and factory number', () => {
    const body = ticketBody({ ...filled, liftId: 'l2' }, loaded, null, now);
    expect([body.liftName, body.liftNumber]).toEqual([null, 'Р-2']);
  });

  it.each([
    ['stopped with an empty time gets the submission moment', 'stopped', '', now.toISOString()],
    [
      'stuck with a typed time sends it as UTC',
      'stuck',
      '16.12.2026 09:05',
      new Date(2026, 11, 16, 9, 5).toISOString(),
    ],
    [
      'emergency gets none though a time was typed before the kind changed',
      'emergency',
      '16.12.2026 09:05',
      null,
    ],
    ['intercom gets none', 'intercom', '', null],
  ])('%s', (_, kind, eventText, expected) => {
    expect(ticketBody({ ...filled, kind, eventText }, loaded, null, now).eventTime).toBe(expected);
  });

  it('assigns only with the mechanics offered (the right to assign)', () => {
    const values = { ...filled, mechanicId: '7' };
    const mechanics = [{ id: '7', name: 'Сергей Петров' }];
    expect(ticketBody(values, loaded, mechanics, now)).toMatchObject({
      assignedMechanicId: '7',
      assignedMechanicName: 'Сергей Петров',
    });
    expect(ticketBody(values, loaded, null, now)).toMatchObject({
      assignedMechanicId: null,
      assignedMechanicName: null,
    });
  });
});

describe('event time', () => {
  it.each([
    ['16.12.2026 09:05', new Date(2026, 11, 16, 9, 5)],
    ['6.1.2026 9:05', new Date(2026, 0, 6, 9, 5)],
    ['2026-12-16T09:05', new Date(2026, 11, 16, 9, 5)],
    ['2026-12-16 09:05:30', new Date(2026, 11, 16, 9, 5)],
    ['31.02.2026 10:00', null],
    ['16.12.2026 24:00', null],
    ['16.12.2026', null],
    ['вчера', null],
  ])('reads %j', (text, expected) => {
    expect(parseEventTime(text)).toEqual(expected);
  });

  it('a failed body is shown back in local time and keeps its choices', () => {
    const at = new Date(2026, 11, 16, 8, 15);
    expect(localTimeText(at.toISOString())).toBe('16.12.2026 08:15');
    expect(
      valuesOfBody({
        objectId: 'o1',
        liftId: null,
        description: 'Стоит на 3 этаже',
        ticketType: 'malfunction',
        assignedMechanicId: '7',
        eventTime: null,
      }),
    ).toEqual({
      objectId: 'o1',
      liftId: '',
      kind: 'emergency',
      description: 'Стоит на 3 этаже',
      eventText: '',
      mechanicId: '7',
    });
  });
});

it('lift options show the name, else "Лифт", with the number', () => {
  expect(lifts.map(liftOptionLabel)).toEqual(['Подъезд 1 №7731', 'Лифт №Р-2']);
});
