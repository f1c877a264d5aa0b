/// <reference types="vitest/config" />
import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import { resolve } from 'node:path';
import { pageRoutes, routeFile } from './routes/paths.ts';
import { rootRedirectHtml } from './routes/rootRedirect.ts';

// Turns the one built page shell into the static export: one index.html per page folder
// of the route table, plus the root redirect page.
function staticExport(): Plugin {
  return {
    name: 'velmo-static-export',
    apply: 'build',
    enforce: 'post',
    generateBundle(_options, bundle) {
      const shell = bundle['index.html'];
      if (!shell || shell.type !== 'asset') this.error('page shell index.html was not built');
      const html = String(shell.source);
      delete bundle['index.html'];
      for (const route of pageRoutes) {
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
