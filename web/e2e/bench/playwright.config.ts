import { defineConfig } from '@playwright/test';
import base from '../playwright.config';

// Benchmarks in the browser: the suite's browser settings, no shared server (each starts its own).
export default defineConfig({
  ...base,
  testDir: '.',
  testMatch: '*.bench.ts',
  globalSetup: undefined,
  timeout: 600_000,
});
