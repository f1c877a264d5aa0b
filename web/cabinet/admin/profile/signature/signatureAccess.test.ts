import { describe, expect, it } from 'vitest';
import { keepsSignature } from './signatureAccess';

describe('keepsSignature', () => {
  it.each([
    [undefined, false],
    [[], false],
    [['mechanic'], true],
    [['dispatcher', 'admin'], true],
    [['public'], false],
    [['mechanic', 'UK-Representative'], false],
    [['ukrepresentative'], false],
  ])('%j → %s', (roles, keeps) => {
    expect(keepsSignature(roles as string[] | undefined)).toBe(keeps);
  });
});
