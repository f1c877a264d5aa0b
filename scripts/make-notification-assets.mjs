#!/usr/bin/env node
// Makes the cabinet's notification sounds and push icons from nothing but code: the sounds are
// synthesised tones written as 16-bit PCM WAV, the icons the product's mark (a lift car between its
// up and down arrows on a rounded tile) rasterised with 4×4 supersampling into PNG.
// Run once after changing it: node scripts/make-notification-assets.mjs
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { deflateSync } from "node:zlib";

const publicDir = join(
  dirname(new URL(import.meta.url).pathname),
  "..",
  "web",
  "public",
);

// ---- sounds ---------------------------------------------------------------------------------

const rate = 22050;

/** A soft bell-like note: a sine with a quieter octave, a 6 ms attack and an exponential decay. */
function note(samples, startSec, freq, lengthSec, gain) {
  const start = Math.round(startSec * rate);
  const length = Math.round(lengthSec * rate);
  for (let i = 0; i < length && start + i < samples.length; i += 1) {
    const t = i / rate;
    const attack = Math.min(1, t / 0.006);
    const decay = Math.exp(-t / (lengthSec / 4));
    const tone =
      Math.sin(2 * Math.PI * freq * t) +
      0.25 * Math.sin(4 * Math.PI * freq * t);
    samples[start + i] += gain * attack * decay * tone;
  }
}

function wav(samples) {
  const data = Buffer.alloc(samples.length * 2);
  samples.forEach((value, i) => {
    const clipped = Math.max(-1, Math.min(1, value));
    data.writeInt16LE(Math.round(clipped * 32767), i * 2);
  });
  const header = Buffer.alloc(44);
  header.write("RIFF", 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write("WAVE", 8);
  header.write("fmt ", 12);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20); // PCM
  header.writeUInt16LE(1, 22); // mono
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write("data", 36);
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

function sound(lengthSec, notes) {
  const samples = new Float64Array(Math.round(lengthSec * rate));
  for (const [start, freq, length, gain] of notes)
    note(samples, start, freq, length, gain);
  return wav(samples);
}

// A rising two-note chime (E6 → A6) for a new notification.
const notification = sound(0.5, [
  [0, 1318.5, 0.3, 0.45],
  [0.09, 1760, 0.4, 0.4],
]);
// Three quick notes (A5, C#6, E6) for a mention; calls repeat it as their ring.
const mention = sound(0.7, [
  [0, 880, 0.35, 0.4],
  [0.11, 1108.7, 0.35, 0.4],
  [0.22, 1318.5, 0.45, 0.4],
]);

// ---- icons ----------------------------------------------------------------------------------

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

function png(size, rgba) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8; // bit depth
  header[9] = 6; // RGBA
  const raw = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y += 1) {
    raw[y * (size * 4 + 1)] = 0; // no filter
    rgba.copy(raw, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  }
  const signature = Buffer.from([
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a,
  ]);
  return Buffer.concat([
    signature,
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(raw, { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

// The mark in its own 32-unit square, as the cabinet draws it.
const inRoundedRect = (x, y, left, top, width, height, radius) => {
  const cx = Math.max(left + radius, Math.min(x, left + width - radius));
  const cy = Math.max(top + radius, Math.min(y, top + height - radius));
  return (
    x >= left &&
    x <= left + width &&
    y >= top &&
    y <= top + height &&
    (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
  );
};
const inTriangle = (x, y, [ax, ay], [bx, by], [cx, cy]) => {
  const side = (px, py, qx, qy) => (x - qx) * (py - qy) - (px - qx) * (y - qy);
  const d1 = side(ax, ay, bx, by);
  const d2 = side(bx, by, cx, cy);
  const d3 = side(cx, cy, ax, ay);
  return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
};

/** Colour of a point of the mark: [r, g, b, a] in 0..1, or null outside. */
function markColour(x, y, { tile, glyph }) {
  if (!inRoundedRect(x, y, 0, 0, 32, 32, 9)) return null;
  const up = inTriangle(x, y, [16, 6.5], [20, 11], [12, 11]);
  const car = inRoundedRect(x, y, 11, 13, 10, 6, 1.5);
  const down = inTriangle(x, y, [16, 25.5], [12, 21], [20, 21]);
  if (up || car) return glyph;
  if (down)
    return tile
      ? mix(tile, glyph, 0.55)
      : [glyph[0], glyph[1], glyph[2], glyph[3] * 0.55];
  return tile;
}

const mix = (a, b, t) => a.map((v, i) => v + (b[i] - v) * t);

function drawMark(size, colours) {
  const out = Buffer.alloc(size * size * 4);
  const grid = 4;
  for (let py = 0; py < size; py += 1) {
    for (let px = 0; px < size; px += 1) {
      let r = 0;
      let g = 0;
      let b = 0;
      let a = 0;
      for (let sy = 0; sy < grid; sy += 1) {
        for (let sx = 0; sx < grid; sx += 1) {
          const x = ((px + (sx + 0.5) / grid) / size) * 32;
          const y = ((py + (sy + 0.5) / grid) / size) * 32;
          const colour = markColour(x, y, colours);
          if (!colour) continue;
          r += colour[0] * colour[3];
          g += colour[1] * colour[3];
          b += colour[2] * colour[3];
          a += colour[3];
        }
      }
      const at = (py * size + px) * 4;
      const n = grid * grid;
      out[at] = a ? Math.round((r / a) * 255) : 0;
      out[at + 1] = a ? Math.round((g / a) * 255) : 0;
      out[at + 2] = a ? Math.round((b / a) * 255) : 0;
      out[at + 3] = Math.round((a / n) * 255);
    }
  }
  return png(size, out);
}

const accent = [0x2b / 255, 0x5c / 255, 0xe6 / 255, 1];
const white = [1, 1, 1, 1];

function write(relative, bytes) {
  const file = join(publicDir, relative);
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, bytes);
  console.log(`${relative}: ${bytes.length} bytes`);
}

write("sounds/notification.wav", notification);
write("sounds/mention.wav", mention);
// The banner's icon: the full-colour mark.
write("push/chat-icon-192.png", drawMark(192, { tile: accent, glyph: white }));
// The status-bar badge: systems show only its alpha, so the glyphs alone in white, no tile.
write("push/chat-badge-64.png", drawMark(64, { tile: null, glyph: white }));
