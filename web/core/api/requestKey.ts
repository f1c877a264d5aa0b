// Keys that let the Service API recognise a repeated write: one per submission, so a repeat after a
// lost answer replays the first result instead of writing twice.

function hex(bytes: Uint8Array): string {
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

/** A version 4 UUID; getRandomValues works outside secure contexts, where randomUUID is missing. */
export function newRequestKey(): string {
  const crypto = globalThis.crypto;
  if (typeof crypto?.randomUUID === 'function') return crypto.randomUUID();
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const h = hex(bytes);
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

/** The header that carries the key. */
export function idempotencyHeaders(key: string): Record<string, string> {
  return { 'Idempotency-Key': key };
}

/**
 * The keys of one form's submissions: a repeat of the same content (after a lost answer or a failure)
 * reuses its key, so the server replays what it already did; changed content is a new submission.
 */
export function submissionKeys(): (body: unknown) => string {
  let last: { body: string; key: string } | null = null;
  return (body) => {
    const text = JSON.stringify(body) ?? '';
    if (!last || last.body !== text) last = { body: text, key: newRequestKey() };
    return last.key;
  };
}

/**
 * Keys of a form that sends many entries at once (one per date, say): an entry's key is that of its
 * content, so a changed entry is never taken for a repeat of what was sent before, while a repeat of
 * content already sent (after a lost answer) replays instead of writing it twice.
 */
export function entryKeys(): (entry: string, body: unknown) => string {
  const keys = new Map<string, string>();
  return (entry, body) => {
    const id = `${entry}\n${JSON.stringify(body) ?? ''}`;
    let key = keys.get(id);
    if (!key) keys.set(id, (key = newRequestKey()));
    return key;
  };
}
