import { describe, expect, it } from 'vitest';
import type { Attachment } from '../../../../../core/attachments';
import { holdChoice } from '../hold/HoldDialog';
import { draftProgress } from './useReportDraft';

const item = (id: number, state: Attachment['state'], size: number, sent = 0): Attachment => ({
  id,
  name: `f${id}`,
  size,
  sent,
  state,
});

describe('upload progress of the draft', () => {
  it.each([
    ['nothing attached', [], null],
    ['all uploaded', [item(1, 'done', 10, 10)], null],
    [
      'first of two, half sent',
      [item(1, 'uploading', 100, 50), item(2, 'uploading', 100)],
      { current: 1, total: 2, percent: 25 },
    ],
    // A finished or failed file counts as passed; the bar never runs past the whole.
    [
      'second of two',
      [item(1, 'done', 100, 100), item(2, 'uploading', 100, 40)],
      { current: 2, total: 2, percent: 70 },
    ],
    [
      'a failed one counts as passed',
      [item(1, 'failed', 100, 3), item(2, 'uploading', 0)],
      { current: 2, total: 2, percent: 100 },
    ],
    ['empty files', [item(1, 'uploading', 0)], { current: 1, total: 1, percent: 0 }],
  ])('%s', (_name, items, expected) => {
    expect(draftProgress(items)).toEqual(expected);
  });
});

describe('hold choice', () => {
  it.each([
    ['nothing chosen', [], '', null],
    ['only "Другое" without its reason', ['other'], '  ', null],
    ['"Другое" with a reason typed over lines', ['other'], 'Нет\nсвета', ['Нет света']],
    [
      'reasons in their own order',
      ['decision', 'access'],
      '',
      ['Нет доступа к оборудованию', 'Ожидание решения УК'],
    ],
  ] as const)('%s', (_name, chosen, other, expected) => {
    expect(holdChoice([...chosen], other)).toEqual(expected);
  });
});
