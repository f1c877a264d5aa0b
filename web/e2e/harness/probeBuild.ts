import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { build } from 'vite';
import react from '@vitejs/plugin-react';

/**
 * Builds a probe page (e2e/probe/, or another folder of e2e/) with the client's modules into a fresh
 * temp folder, the way the export is built (same-origin API), so a local Service API can serve it
 * with `--web`.
 */
export async function buildProbe(
  folder = 'probe',
  /** Where the page is served from, and the folder to write it to (a fresh temp folder unless given). */
  place: { base?: string; outDir?: string } = {},
): Promise<{ dir: string; remove(): void }> {
  const dir = place.outDir ?? mkdtempSync(join(tmpdir(), 'velmo-probe-'));
  await build({
    configFile: false,
    logLevel: 'warn',
    root: resolve(import.meta.dirname, '..', folder),
    base: place.base ?? '/',
    plugins: [react()],
    define: { 'import.meta.env.VITE_API_ORIGIN': JSON.stringify('') },
    build: { outDir: dir, emptyOutDir: true, sourcemap: false },
  });
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}
