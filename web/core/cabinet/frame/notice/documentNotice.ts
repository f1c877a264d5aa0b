// Which legal document edition the cabinet asks about, and what it says.
import type { ConsentDocument } from '../../../api/catalog/consentApi';
import type { SafeStorage } from '../../../auth/browserStorage';

export const laterPeriodMs = 86_400_000;

export interface NoticeCandidate {
  doc: ConsentDocument;
  /** The edition shown, which "Принять" accepts. */
  version: string;
  pending: boolean;
}

/** The first pending edition not yet accepted, else the first edition in force that is not. */
export function noticeCandidate(documents: readonly ConsentDocument[]): NoticeCandidate | null {
  const pending = documents.find((doc) => doc.pending_version && !doc.pending_accepted);
  if (pending?.pending_version) return { doc: pending, version: pending.pending_version, pending: true };
  const unbound = documents.find((doc) => doc.version && !doc.bound);
  return unbound ? { doc: unbound, version: unbound.version, pending: false } : null;
}

export function laterKey(candidate: NoticeCandidate): string {
  return `velmo-legal-later:${candidate.doc.doc_type}:${candidate.version}`;
}

/** "Позже" was pressed for this document type and version within the last 24 hours. */
export function postponed(storage: SafeStorage, candidate: NoticeCandidate, now: number): boolean {
  const at = Number(storage.get(laterKey(candidate)));
  return Number.isFinite(at) && at > 0 && now - at < laterPeriodMs;
}

/** Accepting binds the company unless the document binds each person. */
export function bindsCompany(doc: ConsentDocument): boolean {
  if (doc.scope === 'person') return false;
  if (doc.scope === 'company') return true;
  return doc.doc_type !== 'pdn_policy';
}

/** The document's address when it is a web page (http, https) or of this site; else null. */
export function safeDocumentUrl(url: string | undefined | null, origin: string): string | null {
  if (!url) return null;
  try {
    const base = new URL(origin);
    const parsed = new URL(url, base);
    // Compared by scheme and host: the shell's own scheme has no web origin of its own.
    const sameSite = parsed.protocol === base.protocol && parsed.host === base.host;
    if (parsed.protocol === 'http:' || parsed.protocol === 'https:' || sameSite) return parsed.href;
  } catch {
    // not an address
  }
  return null;
}

const dayAndMonth = new Intl.DateTimeFormat('ru-RU', {
  day: 'numeric',
  month: 'long',
  timeZone: 'Europe/Moscow',
});

export function noticeText(candidate: NoticeCandidate): string {
  const title = candidate.doc.title;
  if (!candidate.pending) return `Действует новая редакция документа «${title}». Компания ее еще не приняла.`;
  const from = candidate.doc.pending_effective_from ? new Date(candidate.doc.pending_effective_from) : null;
  const when = from && !Number.isNaN(from.getTime()) ? dayAndMonth.format(from) : 'даты вступления в силу';
  return `С ${when} действует новая редакция документа «${title}». Работа в кабинете после этой даты означает согласие с ней (п. 11.2).`;
}
