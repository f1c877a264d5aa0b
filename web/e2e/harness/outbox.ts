import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect } from '@playwright/test';

export interface OutboxMessage {
  kind: string;
  to: string;
  subject: string;
  text: string;
  created_at: string;
  file: string;
}

/** The messages the local Service API has "sent": one JSON file each in `<dataDir>/outbox/`. */
export function readOutbox(dataDir: string): OutboxMessage[] {
  const folder = join(dataDir, 'outbox');
  let names: string[];
  try {
    names = readdirSync(folder).filter((name) => name.endsWith('.json') && !name.startsWith('.'));
  } catch {
    return [];
  }
  return names.sort().map((file) => ({ ...JSON.parse(readFileSync(join(folder, file), 'utf8')), file }));
}

/**
 * Waits for a message to `to` that was not in the outbox before (`seen` lists the files already
 * there) and returns the newest.
 */
export async function waitForMail(
  dataDir: string,
  to: string,
  seen: ReadonlySet<string> = new Set(),
): Promise<OutboxMessage> {
  let found: OutboxMessage | undefined;
  await expect
    .poll(
      () => {
        found = readOutbox(dataDir)
          .filter((m) => m.to === to && !seen.has(m.file))
          .at(-1);
        return found !== undefined;
      },
      { message: `a message to ${to} in the outbox`, timeout: 10_000 },
    )
    .toBe(true);
  return found!;
}

export const outboxFiles = (dataDir: string) => new Set(readOutbox(dataDir).map((m) => m.file));
