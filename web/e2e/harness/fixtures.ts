import { test as base } from '@playwright/test';

export interface SuiteServer {
  baseUrl: string;
  /** The server's data folder: tests read e-mailed codes from its outbox. */
  dataDir: string;
}

export const test = base.extend<{ server: SuiteServer }>({
  baseURL: async ({}, use) => use(process.env.VELMO_E2E_BASE_URL),
  server: async ({}, use) =>
    use({ baseUrl: process.env.VELMO_E2E_BASE_URL ?? '', dataDir: process.env.VELMO_E2E_DATA ?? '' }),
});

export { expect } from '@playwright/test';
