import { describe, expect, it } from 'vitest';
import {
  dotPolygon,
  polygonPath,
  pressures,
  smoothPoints,
  strokePath,
  strokePolygon,
  strokeRadius,
  thinPoints,
  type StrokePoint,
} from './strokeOutline';

const line = (coords: Array<[number, number]>, pressure?: number): StrokePoint[] =>
  coords.map(([x, y], t) => ({ x, y, t, ...(pressure === undefined ? {} : { pressure }) }));

describe('stroke model', () => {
  it.each([
    // size, pressure, taper, radius
    [5.6, 0.5, 1, 2.8],
    [5.6, 1, 1, 5.6 * (0.5 - 0.62 * -0.5)],
    [5.6, 0, 1, 5.6 * 0.19],
    [1, 0, 1, 0.25], // the formula gives less than 0.25
    [8.4, 0.25, 1, 8.4 * (0.5 - 0.62 * 0.25)],
    [5.6, 0.5, 0.5, 1.4],
    [5.6, 0.5, 0.1, 5.6 * 0.12], // a tapered end keeps 0.12 × size
  ])('radius of size %s at pressure %s tapered by %s is %s', (size, pressure, taper, radius) => {
    expect(strokeRadius(size, pressure, taper)).toBeCloseTo(radius, 10);
  });

  it('drops points closer than 0.4 to the last kept one', () => {
    const kept = thinPoints(
      line([
        [0, 0],
        [0.3, 0],
        [0.39, 0],
        [0.4, 0],
        [0.5, 0],
        [1, 0],
      ]),
    );
    expect(kept.map((p) => p.x)).toEqual([0, 0.4, 1]);
  });

  it('pulls inner points towards the previous one by 0.42 and keeps both ends', () => {
    const smooth = smoothPoints(
      line([
        [0, 0],
        [10, 0],
        [20, 10],
        [30, 0],
      ]),
    );
    expect(smooth[0].x).toBe(0);
    expect(smooth[1].x).toBeCloseTo(5.8, 10);
    expect(smooth[2].x).toBeCloseTo(20 + (5.8 - 20) * 0.42, 10);
    expect(smooth[2].y).toBeCloseTo(10 * 0.58, 10);
    expect(smooth[3]).toMatchObject({ x: 30, y: 0 });
  });

  it('simulates pressure from the step length without a pen, and takes the pen as it is', () => {
    const points = line([
      [0, 0],
      [2.8, 0],
      [2.8, 20],
    ]);
    const simulated = pressures(points, 5.6, false);
    expect(simulated[0]).toBe(0.5);
    // a = 0.5: towards 0.5 — stays; a = 1: towards 0 by 0.3.
    expect(simulated[1]).toBeCloseTo(0.5, 10);
    expect(simulated[2]).toBeCloseTo(0.5 - 0.5 * 0.3, 10);
    expect(
      pressures(
        line(
          [
            [0, 0],
            [50, 0],
          ],
          0.8,
        ),
        5.6,
        true,
      ),
    ).toEqual([0.8, 0.8]);
  });

  it('draws a single tap as an 18-sided dot', () => {
    const dot = strokePolygon(line([[100, 100]]), 5.6);
    expect(dot).toHaveLength(18);
    const r = 5.6 * 0.5 * 0.9;
    for (const p of dot) expect(Math.hypot(p.x - 100, p.y - 100)).toBeCloseTo(r, 10);
    // A tap that jitters less than 0.4 is still a dot, and the smallest dot has radius 0.6.
    expect(
      strokePolygon(
        line([
          [5, 5],
          [5.1, 5.1],
        ]),
        5.6,
      ),
    ).toHaveLength(18);
    expect(Math.hypot(dotPolygon({ x: 0, y: 0 }, 1, 0)[0].x, 0)).toBeCloseTo(0.6, 10);
  });

  it('puts round caps on both ends and a round join only at a sharp turn', () => {
    const straight = strokePolygon(
      line([
        [0, 0],
        [10, 0],
        [20, 0],
        [30, 0],
      ]),
      5.6,
    );
    // Two caps of 12 steps (13 points each) and two points per stroke point.
    expect(straight).toHaveLength(13 * 2 + 4 * 2);
    const turn = strokePolygon(
      line([
        [0, 0],
        [10, 0],
        [20, 0],
        [12, 1],
        [4, 2],
      ]),
      5.6,
    );
    // The turning point gets an arc of 13 points on each side instead of one point.
    expect(turn).toHaveLength(13 * 2 + 4 * 2 + 13 * 2);
    const bend = strokePolygon(
      line([
        [0, 0],
        [10, 0],
        [20, 0],
        [25, 8],
        [30, 16],
      ]),
      5.6,
    );
    expect(bend).toHaveLength(13 * 2 + 5 * 2);
  });

  it('tapers the start over 1.5 × size and, without a pen, the end over 5 × size', () => {
    const xs = Array.from({ length: 41 }, (_, i): [number, number] => [i * 2, 0]);
    const width = (polygon: Array<{ x: number; y: number }>, x: number) =>
      Math.max(...polygon.filter((p) => Math.abs(p.x - x) < 1.5).map((p) => Math.abs(p.y)));
    const mouse = strokePolygon(line(xs), 5.6);
    const pen = strokePolygon(line(xs, 0.5), 5.6);
    // Middle: full radius; near the end only the mouse stroke narrows.
    expect(width(pen, 40)).toBeCloseTo(2.8, 5);
    expect(width(pen, 76)).toBeCloseTo(2.8, 5);
    expect(width(mouse, 76)).toBeLessThan(width(mouse, 40));
    expect(width(pen, 4)).toBeLessThan(2.8);
  });

  it('writes a closed quadratic path through the midpoints, rounded to 0.01', () => {
    const d = polygonPath([
      { x: 0, y: 0 },
      { x: 10.123, y: 0 },
      { x: 10, y: 10.556 },
    ]);
    expect(d).toBe('M5.06,0 Q10.12,0 10.06,5.28 Q10,10.56 5,5.28 Q0,0 5.06,0 Z');
    expect(strokePath(line([[1, 1]]), 5.6)).toMatch(/^M[\d.,-]+( Q[\d.,-]+ [\d.,-]+){18} Z$/);
  });
});
