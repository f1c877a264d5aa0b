/// <reference types="vitest/config" />
import { defineConfig, runnerImport, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import { resolve } from 'node:path';
import type { AreaRegistry } from './core/cabinet/areas/index.ts';
import { pageRoutesOf, routeFile } from './routes/paths.ts';
import { rootRedirectHtml } from './routes/rootRedirect.ts';

/**
 * The cabinet's addresses, read from the registry of its areas. The manifests load their pages
 * lazily (`() => import(...)`), which the config's own bundling would pull in whole; the module
 * runner evaluates only what the registry needs and leaves the page modules alone.
 */
async function cabinetPaths(): Promise<readonly string[]> {
  const { module } = await runnerImport<{ cabinetAreas: AreaRegistry }>(
    resolve(import.meta.dirname, 'app/cabinetAreas.ts'),
    { configFile: false, root: import.meta.dirname, logLevel: 'error' },
  );
  return module.cabinetAreas.paths;
}

// Turns the one built page shell into the static export: one index.html per page folder
// of the route table, plus the root redirect page.
function staticExport(): Plugin {
  return {
    name: 'velmo-static-export',
    apply: 'build',
    enforce: 'post',
    async generateBundle(_options, bundle) {
      const shell = bundle['index.html'];
      if (!shell || shell.type !== 'asset') this.error('page shell index.html was not built');
      const html = String(shell.source);
      delete bundle['index.html'];
      for (const route of pageRoutesOf(await cabinetPaths())) {
        const title = route.title.replace(/&/g, '&amp;').replace(/</g, '&lt;');
        this.emitFile({
          type: 'asset',
          fileName: routeFile(route.path),
          source: html.replace(/<title>[^<]*<\/title>/, `<title>${title}</title>`),
        });
      }
      this.emitFile({ type: 'asset', fileName: 'index.html', source: rootRedirectHtml() });
    },
  };
}

export default defineConfig({
  root: import.meta.dirname,
  base: '/',
  plugins: [react(), staticExport()],
  build: {
    outDir: process.env.VELMO_WEB_OUT ?? resolve(import.meta.dirname, '../build/web'),
    emptyOutDir: true,
    assetsDir: 'assets',
    sourcemap: false,
  },
  server: { port: 3000, strictPort: true },
  test: {
    environment: 'jsdom',
    include: ['**/*.test.{ts,tsx}'],
    exclude: ['node_modules/**', 'e2e/**'],
    setupFiles: ['./test/setup.ts'],
  },
});
