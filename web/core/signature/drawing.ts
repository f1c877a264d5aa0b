// What a signature is made of, its history of changes and its export as an image.
import { strokePath, type StrokePoint } from './strokeOutline';

export const canvasWidth = 600;
export const canvasHeight = 260;
export const historyLimit = 60;
const exportMargin = 16;
const pngScale = 3;

export const inks = [
  { id: 'black', label: 'Черные чернила', color: '#17171a' },
  { id: 'blue', label: 'Синие чернила', color: '#1d3fae' },
  { id: 'violet', label: 'Фиолетовые чернила', color: '#5b35c8' },
] as const;
export const widths = [
  { id: 'thin', label: 'Тонкая', size: 3.4 },
  { id: 'medium', label: 'Средняя', size: 5.6 },
  { id: 'thick', label: 'Толстая', size: 8.4 },
] as const;

export interface Stroke {
  color: string;
  size: number;
  points: StrokePoint[];
}

export interface History {
  strokes: readonly Stroke[];
  past: ReadonlyArray<readonly Stroke[]>;
  future: ReadonlyArray<readonly Stroke[]>;
}

export const emptyHistory: History = { strokes: [], past: [], future: [] };

/** A new state; the oldest of more than 60 earlier states is forgotten, and redo is gone. */
export function commit(history: History, strokes: readonly Stroke[]): History {
  return { strokes, past: [...history.past, history.strokes].slice(-historyLimit), future: [] };
}

export function undo(history: History): History {
  if (history.past.length === 0) return history;
  return {
    strokes: history.past[history.past.length - 1],
    past: history.past.slice(0, -1),
    future: [history.strokes, ...history.future],
  };
}

export function redo(history: History): History {
  if (history.future.length === 0) return history;
  return {
    strokes: history.future[0],
    past: [...history.past, history.strokes],
    future: history.future.slice(1),
  };
}

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The box round every point, 16 units more on each side; null without strokes. */
export function exportBox(strokes: readonly Stroke[]): Box | null {
  const points = strokes.flatMap((s) => s.points);
  if (points.length === 0) return null;
  const xs = points.map((p) => p.x);
  const ys = points.map((p) => p.y);
  const x = Math.min(...xs) - exportMargin;
  const y = Math.min(...ys) - exportMargin;
  return { x, y, width: Math.max(...xs) + exportMargin - x, height: Math.max(...ys) + exportMargin - y };
}

export function strokePaths(strokes: readonly Stroke[]) {
  return strokes.map((s) => ({ d: strokePath(s.points, s.size), color: s.color }));
}

const escapeAttribute = (text: string) => text.replace(/[^#0-9a-zA-Z.,\- ]/g, '');

/** The signature as an SVG document of its box. */
export function signatureSvg(strokes: readonly Stroke[]): string | null {
  const box = exportBox(strokes);
  if (!box) return null;
  const paths = strokePaths(strokes)
    .map((p) => `<path d="${escapeAttribute(p.d)}" fill="${escapeAttribute(p.color)}"/>`)
    .join('');
  const view = `${box.x} ${box.y} ${box.width} ${box.height}`;
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${box.width}" height="${box.height}" viewBox="${view}">${paths}</svg>`;
}

/** The signature as a PNG of its box at three times the drawing's scale. */
export function signaturePng(strokes: readonly Stroke[]): Promise<Blob> | null {
  const box = exportBox(strokes);
  if (!box) return null;
  const canvas = document.createElement('canvas');
  canvas.width = Math.ceil(box.width * pngScale);
  canvas.height = Math.ceil(box.height * pngScale);
  const context = canvas.getContext('2d');
  if (!context) return Promise.reject(new Error('no canvas'));
  context.scale(pngScale, pngScale);
  context.translate(-box.x, -box.y);
  for (const path of strokePaths(strokes)) {
    context.fillStyle = path.color;
    context.fill(new Path2D(path.d));
  }
  return new Promise((resolve, reject) =>
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('no image'))), 'image/png'),
  );
}

/** Base64 of a blob, without the data prefix. */
export async function base64Of(blob: Blob): Promise<string> {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}
