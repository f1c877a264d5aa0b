// The outline of one pen stroke as a filled shape: points thinned and smoothed, a radius from the
// pressure (real or simulated from the speed), tapered ends, round joins at sharp turns and round caps.

export interface StrokePoint {
  x: number;
  y: number;
  /** Pen pressure 0–1; absent for mouse and touch. */
  pressure?: number;
  /** Milliseconds since the stroke started. */
  t: number;
}

export const minPointDistance = 0.4;
export const streamline = 0.42;
export const thinning = 0.62;
const startTaperFactor = 1.5;
const endTaperFactor = 5;
const sharpTurnDot = -0.2;
const arcSteps = 12;
const dotSides = 18;

interface Vec {
  x: number;
  y: number;
}

const sub = (a: Vec, b: Vec): Vec => ({ x: a.x - b.x, y: a.y - b.y });
const add = (a: Vec, b: Vec): Vec => ({ x: a.x + b.x, y: a.y + b.y });
const mul = (a: Vec, k: number): Vec => ({ x: a.x * k, y: a.y * k });
const len = (a: Vec) => Math.hypot(a.x, a.y);
const unit = (a: Vec): Vec => {
  const l = len(a);
  return l === 0 ? { x: 1, y: 0 } : { x: a.x / l, y: a.y / l };
};
const dot = (a: Vec, b: Vec) => a.x * b.x + a.y * b.y;
/** Left of the direction, in screen axes (y down). */
const leftOf = (d: Vec): Vec => ({ x: d.y, y: -d.x });
const rotate = (a: Vec, angle: number): Vec => ({
  x: a.x * Math.cos(angle) - a.y * Math.sin(angle),
  y: a.x * Math.sin(angle) + a.y * Math.cos(angle),
});
const easeOut = (t: number) => t * (2 - t);

/**
 * The radius for a pressure, narrowed by `taper` (0–1) near the ends: never below 0.25 before the
 * taper, nor below 0.12 × size after it, so the ends stay visible.
 */
export function strokeRadius(size: number, pressure: number, taper = 1): number {
  return Math.max(0.12 * size, Math.max(0.25, size * (0.5 - thinning * (0.5 - pressure))) * taper);
}

/** Drops points closer than 0.4 to the last kept one. */
export function thinPoints(points: readonly StrokePoint[]): StrokePoint[] {
  const out: StrokePoint[] = [];
  for (const p of points) {
    const last = out[out.length - 1];
    if (!last || Math.hypot(p.x - last.x, p.y - last.y) >= minPointDistance) out.push(p);
  }
  return out;
}

/** Pulls each point towards the previous (smoothed) one; the first and last stay where they are. */
export function smoothPoints(points: readonly StrokePoint[]): StrokePoint[] {
  const out: StrokePoint[] = [];
  points.forEach((p, i) => {
    if (i === 0 || i === points.length - 1) {
      out.push(p);
      return;
    }
    const prev = out[i - 1];
    out.push({ ...p, x: p.x + (prev.x - p.x) * streamline, y: p.y + (prev.y - p.y) * streamline });
  });
  return out;
}

/**
 * Pressure per point: the pen's own, else simulated: it starts at 0.5 and moves towards 1 − a by
 * a × 0.3 at each point, a = min(1, step / size), so fast strokes get thinner.
 */
export function pressures(points: readonly StrokePoint[], size: number, pen: boolean): number[] {
  if (pen) return points.map((p) => p.pressure ?? 0.5);
  const out: number[] = [];
  let pressure = 0.5;
  points.forEach((p, i) => {
    if (i > 0) {
      const a = Math.min(1, Math.hypot(p.x - points[i - 1].x, p.y - points[i - 1].y) / size);
      pressure += (1 - a - pressure) * a * 0.3;
    }
    out.push(pressure);
  });
  return out;
}

function arc(center: Vec, from: Vec, sweep: number, radius: number): Vec[] {
  const out: Vec[] = [];
  for (let k = 0; k <= arcSteps; k += 1)
    out.push(add(center, mul(rotate(from, (sweep * k) / arcSteps), radius)));
  return out;
}

/** The signed angle that turns `from` into `to`, taken in the direction of `sign` (−1 or 1). */
function sweepOf(from: Vec, to: Vec, sign: number): number {
  let angle = Math.atan2(to.y, to.x) - Math.atan2(from.y, from.x);
  while (sign > 0 && angle < 0) angle += 2 * Math.PI;
  while (sign < 0 && angle > 0) angle -= 2 * Math.PI;
  return angle;
}

/** A stroke of one point: a round dot. */
export function dotPolygon(center: Vec, size: number, pressure: number): Vec[] {
  const radius = Math.max(0.6, size * (0.5 - thinning * (0.5 - pressure)) * 0.9);
  const out: Vec[] = [];
  for (let k = 0; k < dotSides; k += 1) {
    const angle = (2 * Math.PI * k) / dotSides;
    out.push({ x: center.x + Math.cos(angle) * radius, y: center.y + Math.sin(angle) * radius });
  }
  return out;
}

/** The closed outline of a stroke of `size` (the pen width), as a polygon. */
export function strokePolygon(raw: readonly StrokePoint[], size: number): Vec[] {
  if (raw.length === 0) return [];
  const pen = raw.some((p) => p.pressure !== undefined);
  const points = smoothPoints(thinPoints(raw));
  const force = pressures(points, size, pen);
  if (points.length === 1) return dotPolygon(points[0], size, force[0]);

  const distance = [0];
  for (let i = 1; i < points.length; i += 1)
    distance.push(distance[i - 1] + len(sub(points[i], points[i - 1])));
  const total = distance[distance.length - 1];
  if (total === 0) return dotPolygon(points[0], size, force[0]);
  const radius = points.map((_, i) => {
    const start = Math.min(1, distance[i] / (startTaperFactor * size));
    const end = pen ? 1 : Math.min(1, (total - distance[i]) / (endTaperFactor * size));
    return strokeRadius(size, force[i], Math.min(easeOut(start), easeOut(end)));
  });
  // The direction at each point: of the segment into it (the first takes the one out of it).
  const direction = points.map((p, i) => unit(i === 0 ? sub(points[1], p) : sub(p, points[i - 1])));

  const left: Vec[] = [];
  const right: Vec[] = [];
  points.forEach((p, i) => {
    const d = direction[i];
    const next = direction[i + 1];
    if (next && dot(d, next) < sharpTurnDot) {
      // A sharp turn: each side swings round the point through the old direction to the new one.
      left.push(...arc(p, leftOf(d), sweepOf(leftOf(d), leftOf(next), 1), radius[i]));
      right.push(
        ...arc(p, mul(leftOf(d), -1), sweepOf(mul(leftOf(d), -1), mul(leftOf(next), -1), -1), radius[i]),
      );
      return;
    }
    const n = leftOf(unit(next ? add(d, next) : d));
    left.push(add(p, mul(n, radius[i])));
    right.push(sub(p, mul(n, radius[i])));
  });

  const first = points[0];
  const last = points[points.length - 1];
  const startNormal = leftOf(direction[0]);
  const endNormal = leftOf(direction[direction.length - 1]);
  // Caps: half circles round the back of the start and the front of the end.
  const startCap = arc(first, mul(startNormal, -1), Math.PI, radius[0]);
  const endCap = arc(last, endNormal, Math.PI, radius[radius.length - 1]);
  return [...startCap, ...left, ...endCap, ...right.reverse()];
}

const round = (v: number) => {
  const r = Math.round(v * 100) / 100;
  return Object.is(r, -0) ? 0 : r;
};

/** A closed quadratic path through the midpoints of the polygon's sides, coordinates to 0.01. */
export function polygonPath(polygon: readonly Vec[]): string {
  if (polygon.length < 3) return '';
  const mid = (a: Vec, b: Vec) => `${round((a.x + b.x) / 2)},${round((a.y + b.y) / 2)}`;
  const n = polygon.length;
  let d = `M${mid(polygon[0], polygon[1])}`;
  for (let i = 1; i <= n; i += 1) {
    const p = polygon[i % n];
    d += ` Q${round(p.x)},${round(p.y)} ${mid(p, polygon[(i + 1) % n])}`;
  }
  return `${d} Z`;
}

export function strokePath(points: readonly StrokePoint[], size: number): string {
  return polygonPath(strokePolygon(points, size));
}
