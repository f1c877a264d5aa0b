import { describe, expect, it } from 'vitest';
import { roleLabels } from './roleLabels';
import { groupRights, rightLabel } from './rightsVocabulary';

describe('rights vocabulary', () => {
  it('groups rights in the vocabulary order, merges same-titled groups and hides the assistant', () => {
    const groups = groupRights([
      'custom.thing',
      'support.contact',
      'tickets.create',
      'assistant.write',
      'roles.manage',
      'cities.manage',
      'journals.preview',
      'districts.manage',
    ]);
    expect(groups.map((g) => [g.title, g.rights.map((r) => r.key)])).toEqual([
      ['Заявки', ['tickets.create']],
      ['Районы и города', ['cities.manage', 'districts.manage']],
      ['Управление компанией', ['support.contact', 'roles.manage']],
      ['Прочее', ['custom.thing', 'journals.preview']],
    ]);
  });

  it('shows a right without a label as its key, and roles by their labels', () => {
    expect(rightLabel('shifts.view')).toBe('shifts.view');
    expect(rightLabel('keys.issue')).toBe('Выдавать и принимать ключи');
    expect(roleLabels(['admin', 'uk-representative', 'fitter'])).toBe(
      'Администратор, Представитель УК, fitter',
    );
  });
});
