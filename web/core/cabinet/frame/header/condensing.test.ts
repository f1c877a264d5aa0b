import { describe, expect, it } from 'vitest';
import { nextCondensed } from './condensing';

describe('header condensing', () => {
  it('condenses past 56 px and expands only at 12 px or less', () => {
    // [scroll positions in order, condensed after each]
    const walk: [number, boolean][] = [
      [30, false],
      [56, false],
      [57, true],
      [30, true],
      [13, true],
      [12, false],
      [40, false],
    ];
    let condensed = false;
    for (const [y, expected] of walk) {
      condensed = nextCondensed(condensed, y);
      expect([y, condensed]).toEqual([y, expected]);
    }
  });
});
