import { describe, expect, it } from 'vitest';
import {
  commit,
  emptyHistory,
  exportBox,
  historyLimit,
  redo,
  signatureSvg,
  undo,
  type Stroke,
} from './drawing';

const stroke = (x: number, y = 50): Stroke => ({ color: '#17171a', size: 5.6, points: [{ x, y, t: 0 }] });

describe('signature history and export', () => {
  it('undoes and redoes, forgets redo on a new stroke and keeps at most 60 earlier states', () => {
    let h = commit(emptyHistory, [stroke(1)]);
    h = commit(h, [...h.strokes, stroke(2)]);
    h = undo(h);
    expect(h.strokes).toHaveLength(1);
    h = redo(h);
    expect(h.strokes).toHaveLength(2);
    h = undo(h);
    h = commit(h, [...h.strokes, stroke(3)]);
    expect(redo(h)).toBe(h);
    for (let i = 0; i < 100; i += 1) h = commit(h, [...h.strokes, stroke(i)]);
    expect(h.past).toHaveLength(historyLimit);
    let undone = 0;
    while (undo(h) !== h) {
      h = undo(h);
      undone += 1;
    }
    expect(undone).toBe(historyLimit);
  });

  it('exports the box of every point grown by 16, and nothing without strokes', () => {
    expect(exportBox([])).toBeNull();
    expect(signatureSvg([])).toBeNull();
    const strokes = [
      stroke(100, 40),
      {
        ...stroke(300, 200),
        points: [
          { x: 300, y: 200, t: 0 },
          { x: 320, y: 210, t: 8 },
        ],
      },
    ];
    expect(exportBox(strokes)).toEqual({ x: 84, y: 24, width: 252, height: 202 });
    const svg = signatureSvg(strokes)!;
    expect(svg).toContain('viewBox="84 24 252 202"');
    expect(svg.match(/<path /g)).toHaveLength(2);
  });
});
